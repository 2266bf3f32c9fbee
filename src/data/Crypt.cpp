/*
 * Turns text into a chained hexadecimal cipher and back, working on GBK bytes. Each cipher byte is
 * made from the one before it, a plain byte and the next key byte, so both directions must step
 * through the key in the same order from the start. CryptText is the entry that supplies the
 * program's key.
 */
#include "data/Crypt.h"

#include "text/Gbk.h"

#ifndef KX_CIPHER_KEY
#error "KX_CIPHER_KEY must be set by the build"
#endif
#ifndef KX_CIPHER_INITIAL_STATE
#error "KX_CIPHER_INITIAL_STATE must be set by the build"
#endif

namespace kx {
namespace {

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The key position runs 1, 2, ..., length, 1, 2, ...
struct KeyStream {
    explicit KeyStream(const QByteArray& k) : key(k) {}
    int next()
    {
        if (key.isEmpty())
            return 0;
        position = position >= key.size() ? 1 : position + 1;
        return static_cast<unsigned char>(key.at(position - 1));
    }
    QByteArray key;
    qsizetype position = 0;
};

} // namespace

QString cipherKey()
{
    return QStringLiteral(KX_CIPHER_KEY);
}

int cipherInitialState()
{
    return (KX_CIPHER_INITIAL_STATE) & 0xFF;
}

QString EncipherText(const QString& plain, const QString& key)
{
    const QByteArray bytes = text::toGbk(plain);
    KeyStream keys(key.toLatin1());
    int state = cipherInitialState();
    QString out = hexByte(state);
    out.reserve(2 + 2 * bytes.size());
    for (const char ch : bytes) {
        const int b = static_cast<unsigned char>(ch);
        // With state 100, plain byte 200 and key byte 5: 300 % 255 is 45, and 45 ^ 5 is 40,
        // written as "28".
        state = ((state + b) % 255) ^ keys.next();
        out += hexByte(state);
    }
    return out;
}

QString DecipherText(const QString& cipher, const QString& key)
{
    // The text needs the initial state and whole pairs of digits; anything else gives an empty
    // result.
    if (cipher.size() < 2 || cipher.size() % 2 != 0)
        return {};
    bool ok = false;
    int previous = QStringView(cipher).left(2).toInt(&ok, 16);
    if (!ok)
        return {};
    KeyStream keys(key.toLatin1());
    QByteArray out;
    out.reserve(cipher.size() / 2);
    for (qsizetype i = 2; i + 1 < cipher.size(); i += 2) {
        const int c = QStringView(cipher).mid(i, 2).toInt(&ok, 16);
        if (!ok)
            return {};
        const int t = c ^ keys.next();
        // Undoes the modulo step: 40 ^ 5 is 45, which is not above the previous 100, so 45 - 100 +
        // 255 gives back 200.
        const int b = t > previous ? t - previous : t - previous + 255;
        out.append(static_cast<char>(b));
        // The chain continues with the cipher byte, not the plain one, just as when enciphering.
        previous = c;
    }
    return text::fromGbk(out);
}

QString CryptText(const QString& text, int mode)
{
    if (text.isEmpty())
        return {};
    // Every mode other than Encipher deciphers.
    return mode == Encipher ? EncipherText(text, cipherKey()) : DecipherText(text, cipherKey());
}

} // namespace kx
