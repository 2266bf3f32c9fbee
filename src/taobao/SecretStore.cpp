/*
 * Encrypts short texts for storage and reads them back, using one per-user key file. ProtectSecret
 * and UnprotectSecret both get the key from loadOrCreateKey, which serves it from memory, then
 * from the file, and creates it only when protecting. They share the cached key under one mutex
 * and do the cipher work after releasing it. ReadSecret sits on top and lets unprotected text
 * through unchanged.
 */
#include "taobao/SecretStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::taobao {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// Guards cachedKey. loadOrCreateKey expects its caller to hold it and must not lock it itself, as
// the mutex is not recursive.
std::mutex keyLock;
QByteArray cachedKey; // empty: not loaded yet

QString dataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid by the base-directory rules.
    if (!xdg.isEmpty() && xdg.startsWith('/')) return QFile::decodeName(xdg);
    return QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/.local/share");
}

QByteArray readKeyFile(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // This decoding skips characters that are not Base64 instead of failing, so the length check
    // below is what rejects a damaged file. A wrong length is reported like a missing file, as an
    // empty key.
    const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
    return key.size() == kKeyBytes ? key : QByteArray();
}

// Loads the key, creating it on first need. The new key is written to a
// private temporary file and linked into place, so two processes starting at
// once never see a half-written key and both end up with the same one.
QByteArray loadOrCreateKey(bool create)
{
    // Once loaded, the key is used until ForgetSecretKey, even if the file or XDG_DATA_HOME
    // changes meanwhile.
    if (!cachedKey.isEmpty()) return cachedKey;
    const QString folder = dataHome() + QStringLiteral("/kaixun");
    const QByteArray path = QFile::encodeName(SecretKeyPath());
    // A failed read leaves the cache empty, so the next call tries the file again.
    cachedKey = readKeyFile(path);
    if (!cachedKey.isEmpty() || !create) return cachedKey;

    // mkdir below creates one level only, so the parents must exist first.
    QDir().mkpath(dataHome());
    const QByteArray dir = QFile::encodeName(folder);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return {};
    ::chmod(dir.constData(), 0700);

    unsigned char raw[kKeyBytes];
    if (RAND_bytes(raw, kKeyBytes) != 1) return {};
    const QByteArray key(reinterpret_cast<const char*>(raw), kKeyBytes);
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    // mkstemp replaces the X characters in this buffer, so `tmp` then holds the real name.
    QByteArray tmp = dir + "/secret.key.XXXXXX";
    const int fd = ::mkstemp(tmp.data()); // mode 0600
    if (fd < 0) return {};
    const QByteArray text = key.toBase64() + '\n';
    // A short write counts as a failure. The fsync comes before the link, so the final name is not
    // given to data still waiting to reach the disk.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link fails with EEXIST when the key file is already there, whereas rename would replace it
    // and make values protected with the other key unreadable. EEXIST is therefore no error: the
    // file in place is read back below.
    if (written && ::link(tmp.constData(), path.constData()) != 0 && errno != EEXIST) {
        ::unlink(tmp.constData());
        return {};
    }
    ::unlink(tmp.constData());
    cachedKey = readKeyFile(path); // the one that won, should another process have raced us
    return cachedKey;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString SecretKeyPath()
{
    return dataHome() + QStringLiteral("/kaixun/secret.key");
}

void ForgetSecretKey()
{
    std::lock_guard guard(keyLock);
    cachedKey.clear();
}

std::optional<QString> ProtectSecret(const QString& plain)
{
    QByteArray key;
    {
        std::lock_guard guard(keyLock);
        // Copied out under the lock, so a ForgetSecretKey during the encryption does not affect
        // it.
        key = loadOrCreateKey(true);
    }
    if (key.isEmpty()) return std::nullopt;
    const QByteArray in = plain.toUtf8();
    unsigned char nonce[kNonceBytes];
    // GCM must not see the same nonce twice under one key, so each call draws a new one;
    // protecting the same text twice gives different results.
    if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
    // Layout: nonce, ciphertext, tag. GCM ciphertext is as long as its input, so "abc" takes 12 +
    // 3 + 16 = 31 bytes, or 44 Base64 characters.
    QByteArray out(kNonceBytes + in.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce, nonce + kNonceBytes, o);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()), nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), o + kNonceBytes, &len,
                             reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1)
        return std::nullopt;
    total = len;
    // The tag exists only after the final step, so this order is required.
    if (EVP_EncryptFinal_ex(ctx.get(), o + kNonceBytes + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, o + kNonceBytes + in.size()) != 1)
        return std::nullopt;
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> UnprotectSecret(const QString& stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes, nonce and tag alone, is the shortest valid value: an empty secret. Strict decoding
    // turns away text with characters outside Base64 before any key is needed.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes) return std::nullopt;
    QByteArray key;
    {
        std::lock_guard guard(keyLock);
        key = loadOrCreateKey(false); // reading never creates a key
    }
    if (key.isEmpty()) return std::nullopt;
    const QByteArray& in = decoded.decoded;
    const auto* p = reinterpret_cast<const unsigned char*>(in.constData());
    const int bodyLen = int(in.size()) - kNonceBytes - kTagBytes;
    QByteArray out(bodyLen, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    QByteArray tag = in.right(kTagBytes);
    // The final step checks the tag, and fails for another key or for a changed nonce, body or
    // tag. Until it succeeds `out` holds unverified bytes, so nothing is returned from it earlier.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()), p) != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, p + kNonceBytes, bodyLen) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &len) != 1)
        return std::nullopt;
    return QString::fromUtf8(out);
}

QString ReadSecret(const QString& stored)
{
    if (stored.isEmpty()) return stored;
    // A missing key also ends here with the stored text; a caller that must tell the cases apart
    // uses UnprotectSecret.
    return UnprotectSecret(stored).value_or(stored);
}

} // namespace kx::taobao
