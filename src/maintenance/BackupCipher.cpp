/*
 * Turns a byte stream into a password-protected one and back, with OpenSSL doing the scrypt,
 * SHA-256 and AES-256-GCM work. Both directions derive their keys from the password and the salt
 * in the header, and feed the same header bytes to the cipher before the data. On either side a
 * null cipher_ means that bytes pass through unchanged. The writer needs finish() after the last
 * write(), and the reader must be read until it returns an empty piece, because the tag is
 * compared only then.
 */
#include "maintenance/BackupCipher.h"

#include "data/Crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QtEndian>

#include <array>
#include <cstring>

namespace kx::maintenance {
namespace {

constexpr char kMagic[8] = {'K', 'X', 'B', 'A', 'C', 'K', 'U', 'P'};
// The reader accepts exactly this number, and its fixed header offsets depend on it.
constexpr quint16 kFormatVersion = 1;
constexpr quint8 kKdfScrypt = 1;
// scrypt with N = 2^15, r = 8, p = 1: 32 MiB and a noticeable fraction of
// a second per guess, once per backup or restore.
constexpr quint8 kLogN = 15;
constexpr quint32 kR = 8;
constexpr quint32 kP = 1;
constexpr int kSaltSize = 16;
constexpr int kNonceSize = 12;
constexpr int kCheckSize = 32;
constexpr int kTagSize = 16;
// magic, version, kdf, log2 N, r, p, salt, nonce, key check
constexpr int kHeaderSize = 8 + 2 + 1 + 1 + 4 + 4 + kSaltSize + kNonceSize + kCheckSize;

struct Kdf {
    quint8 logN = kLogN;
    quint32 r = kR;
    quint32 p = kP;
};

// A damaged header must not make us spend gigabytes or hours deriving.
bool acceptable(const Kdf& k)
{
    // Checked before deriveKeys() uses the values: logN becomes a shift count there, so 10 to 22
    // means n from 1024 to 4194304, and r and p must not be zero.
    return k.logN >= 10 && k.logN <= 22 && k.r >= 1 && k.r <= 32 && k.p >= 1 && k.p <= 16;
}

struct Keys {
    std::array<unsigned char, 32> cipher{};
    std::array<unsigned char, kCheckSize> check{}; // SHA-256 of the second half
    // Only the cipher key is wiped; the check value is stored readable in the header anyway.
    ~Keys() { OPENSSL_cleanse(cipher.data(), cipher.size()); }
};

// Stretches the password into 64 bytes: the first 32 become the AES key, and the other 32 are
// hashed into the check value. The check value can therefore sit in the file without showing any
// byte of the AES key. The same password, salt and parameters must give the same result, or an
// existing backup no longer opens.
Keys deriveKeys(const QString& password, const Kdf& kdf, const unsigned char* salt)
{
    // The enciphered form, never the text as typed: a backup made here
    // opens only through this program.
    const QByteArray secret = CryptText(password, Encipher).toUtf8();
    std::array<unsigned char, 64> out{};
    const uint64_t n = uint64_t(1) << kdf.logN;
    // The memory limit handed to scrypt, with 1 MiB to spare. With the defaults it is 128 * 8 *
    // (32768 + 1 + 2) + 1048576 = 34606080 bytes; a limit below what the parameters need makes the
    // derivation fail.
    const uint64_t maxMem = 128 * uint64_t(kdf.r) * (n + kdf.p + 2) + (1 << 20);
    if (EVP_PBE_scrypt(secret.constData(), size_t(secret.size()), salt, kSaltSize, n, kdf.r, kdf.p, maxMem,
                       out.data(), out.size())
        != 1)
        throw BackupError("无法由备份密码生成密钥");
    Keys keys;
    std::memcpy(keys.cipher.data(), out.data(), 32);
    SHA256(out.data() + 32, 32, keys.check.data());
    OPENSSL_cleanse(out.data(), out.size());
    return keys;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The order matters: the cipher is chosen first without key or nonce, then the nonce length is
// set, and only then are key and nonce loaded. Passing a null output buffer to update marks the
// header as authenticated but not encrypted, so a changed header byte makes the final tag check
// fail.
CipherCtx startGcm(bool encrypt, const Keys& keys, const unsigned char* nonce, const QByteArray& header)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    const auto init = encrypt ? &EVP_EncryptInit_ex : &EVP_DecryptInit_ex;
    const auto update = encrypt ? &EVP_EncryptUpdate : &EVP_DecryptUpdate;
    if (!ctx || init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || init(ctx.get(), nullptr, nullptr, keys.cipher.data(), nonce) != 1
        // The header is authenticated with the data.
        || update(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(header.constData()),
                  int(header.size()))
               != 1)
        throw BackupError("无法初始化备份加密");
    return ctx;
}

// Fixed byte order keeps the file readable on every machine: 8 is stored as 00 00 00 08.
void put32(QByteArray& b, quint32 v)
{
    char raw[4];
    qToBigEndian(v, raw);
    b.append(raw, 4);
}

void writeAll(QIODevice& out, const char* data, qint64 size)
{
    // A short write counts as a failure too. Size 0 is skipped, which finish() relies on when the
    // cipher has no bytes left over.
    if (size > 0 && out.write(data, size) != size)
        throw BackupError(QStringLiteral("无法写入备份文件: %1").arg(out.errorString()).toStdString());
}

} // namespace

QString needBackupPasswordText()
{
    return QStringLiteral("需要备份密码: 此备份文件已加密");
}

QString damagedBackupText()
{
    return QStringLiteral("备份文件已损坏或不完整");
}

bool isEncryptedBackup(QIODevice& in)
{
    // Peeking leaves the magic in place for the constructor, which reads it again as part of the
    // header. A device with fewer than 8 bytes gives a shorter array, which never matches, so it
    // counts as unencrypted.
    const QByteArray start = in.peek(sizeof kMagic);
    return start == QByteArray::fromRawData(kMagic, sizeof kMagic);
}

struct BackupWriter::Cipher {
    CipherCtx ctx{nullptr, &EVP_CIPHER_CTX_free};
};

BackupWriter::BackupWriter(QIODevice& out, const QString& password) : out_(out)
{
    // Leaves cipher_ null, which makes write() pass data through and finish() do nothing.
    if (password.isEmpty())
        return;
    const Kdf kdf;
    unsigned char salt[kSaltSize];
    unsigned char nonce[kNonceSize];
    // Fresh for each backup: GCM must not use a nonce twice with one key, and the new salt also
    // changes the key.
    if (RAND_bytes(salt, kSaltSize) != 1 || RAND_bytes(nonce, kNonceSize) != 1)
        throw BackupError("无法取得随机数");
    const Keys keys = deriveKeys(password, kdf, salt);

    QByteArray header(kMagic, sizeof kMagic);
    char version[2];
    qToBigEndian(kFormatVersion, version);
    header.append(version, 2);
    header.append(char(kKdfScrypt));
    header.append(char(kdf.logN));
    put32(header, kdf.r);
    put32(header, kdf.p);
    header.append(reinterpret_cast<const char*>(salt), kSaltSize);
    header.append(reinterpret_cast<const char*>(nonce), kNonceSize);
    header.append(reinterpret_cast<const char*>(keys.check.data()), kCheckSize);
    // 8 + 2 + 1 + 1 + 4 + 4 + 16 + 12 + 32 = 80 bytes; the reader takes exactly this many before
    // the ciphertext.
    Q_ASSERT(header.size() == kHeaderSize);

    cipher_ = std::make_unique<Cipher>();
    cipher_->ctx = startGcm(true, keys, nonce, header);
    writeAll(out_, header.constData(), header.size());
}

BackupWriter::~BackupWriter() = default;

void BackupWriter::write(const char* data, qint64 size)
{
    if (!cipher_) {
        writeAll(out_, data, size);
        return;
    }
    // OpenSSL takes int lengths, so large input is cut up: 2.5 MiB goes out as pieces of 1, 1 and
    // 0.5 MiB. The cut points leave no trace in the file, so the reader may use other sizes.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray encrypted;
    for (qint64 at = 0; at < size; at += kPiece) {
        const int n = int(std::min(kPiece, size - at));
        encrypted.resize(n + 16);
        int len = 0;
        if (EVP_EncryptUpdate(cipher_->ctx.get(), reinterpret_cast<unsigned char*>(encrypted.data()), &len,
                              reinterpret_cast<const unsigned char*>(data + at), n)
            != 1)
            throw BackupError("备份加密失败");
        writeAll(out_, encrypted.constData(), len);
    }
}

// Without this call the file has no tag, and the reader would take the last 16 ciphertext bytes
// for it and reject the file. Dropping the cipher at the end makes a second call return at once.
void BackupWriter::finish()
{
    if (!cipher_)
        return;
    unsigned char rest[16];
    unsigned char tag[kTagSize];
    int len = 0;
    if (EVP_EncryptFinal_ex(cipher_->ctx.get(), rest, &len) != 1
        || EVP_CIPHER_CTX_ctrl(cipher_->ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        throw BackupError("备份加密失败");
    writeAll(out_, reinterpret_cast<const char*>(rest), len);
    writeAll(out_, reinterpret_cast<const char*>(tag), kTagSize);
    cipher_.reset();
}

struct BackupReader::Cipher {
    CipherCtx ctx{nullptr, &EVP_CIPHER_CTX_free};
};

BackupReader::BackupReader(QIODevice& in, const QString& password) : in_(in)
{
    const bool encrypted = isEncryptedBackup(in_);
    if (!encrypted) {
        // A password for a plain file is refused instead of ignored, so the user learns that the
        // file was not encrypted.
        if (!password.isEmpty())
            throw BackupError("此备份文件没有加密: 恢复时不要输入备份密码");
        return;
    }
    if (password.isEmpty())
        throw WrongBackupPassword(needBackupPasswordText().toStdString());

    const QByteArray header = in_.read(kHeaderSize);
    if (header.size() != kHeaderSize)
        throw BackupError(damagedBackupText().toStdString());
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    const quint16 version = qFromBigEndian<quint16>(h + 8);
    // Tested before the later fields, whose meaning depends on the version and derivation method.
    if (version != kFormatVersion || h[10] != kKdfScrypt)
        throw BackupError("备份文件的格式版本不受支持(由较新的程序写入?)");
    Kdf kdf;
    kdf.logN = h[11];
    kdf.r = qFromBigEndian<quint32>(h + 12);
    kdf.p = qFromBigEndian<quint32>(h + 16);
    if (!acceptable(kdf))
        throw BackupError(damagedBackupText().toStdString());
    // With the sizes above the salt starts at byte 20, the nonce at 36 and the check value at 48,
    // ending at 80.
    const unsigned char* salt = h + 20;
    const unsigned char* nonce = salt + kSaltSize;
    const unsigned char* check = nonce + kNonceSize;

    const Keys keys = deriveKeys(password, kdf, salt);
    if (CRYPTO_memcmp(keys.check.data(), check, kCheckSize) != 0)
        throw WrongBackupPassword("备份密码不正确");
    cipher_ = std::make_unique<Cipher>();
    cipher_->ctx = startGcm(false, keys, nonce, header);
}

BackupReader::~BackupReader() = default;

// Decrypted pieces are handed out before the tag has been checked, so a caller must treat them as
// provisional until an empty piece arrives without an exception.
QByteArray BackupReader::read(qint64 maxSize)
{
    if (done_)
        return {};
    QByteArray data = in_.read(maxSize);
    if (!cipher_) {
        if (data.isEmpty())
            done_ = true;
        return data;
    }
    if (data.isEmpty()) {
        // The end: what is held must be exactly the tag, and it must match.
        done_ = true;
        unsigned char rest[16];
        int len = 0;
        if (held_.size() != kTagSize
            || EVP_CIPHER_CTX_ctrl(cipher_->ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, held_.data()) != 1
            || EVP_DecryptFinal_ex(cipher_->ctx.get(), rest, &len) != 1)
            throw BackupError(damagedBackupText().toStdString());
        return {};
    }
    // The last kTagSize bytes read so far may be the tag: hold them back.
    held_.append(data);
    // If the first read gives 10 bytes, usable is -6 and nothing is decrypted. If 100 more follow,
    // 110 are held, 94 are decrypted and the last 16 stay back.
    const qint64 usable = held_.size() - kTagSize;
    QByteArray plain;
    if (usable > 0) {
        plain.resize(usable + 16);
        int len = 0;
        if (EVP_DecryptUpdate(cipher_->ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(held_.constData()), int(usable))
            != 1)
            throw BackupError(damagedBackupText().toStdString());
        plain.resize(len);
        held_.remove(0, usable);
    }
    // An empty result would tell the caller that the data has ended, so it must not be returned
    // here.
    if (plain.isEmpty())
        return read(maxSize); // only part of a tag so far: read on
    return plain;
}

} // namespace kx::maintenance
