// The stored-password cipher.

#include "data/Crypt.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(Crypt, EmptyTextStaysEmpty)
{
    EXPECT_EQ(CryptText(QString(), Encipher), QString());
    EXPECT_EQ(CryptText(QString(), Decipher), QString());
}

TEST(Crypt, CipherTextShape)
{
    const QString one = CryptText(QStringLiteral("a"), Encipher);
    EXPECT_EQ(one.size(), 4);
    EXPECT_EQ(one, one.toUpper());
    // The first pair is the initial state, the same for every text.
    for (const char* text : {"b", "admin", "Z9"})
        EXPECT_EQ(CryptText(QString::fromLatin1(text), Encipher).left(2), one.left(2)) << text;
    // Chinese text is enciphered as its GBK bytes: two bytes per character.
    EXPECT_EQ(CryptText(QStringLiteral("凯迅"), Encipher).size(), 2 + 2 * 4);
}

TEST(Crypt, RoundTrips)
{
    for (const QString& plain : {QStringLiteral("admin"), QStringLiteral("Pass Word 123!"), QStringLiteral("凯迅订单管理系统"),
                                 QStringLiteral("~~~~~~~~~~~~~~~~~~~~"), QString(40, QLatin1Char('x'))}) {
        const QString stored = CryptText(plain, Encipher);
        EXPECT_EQ(CryptText(stored, Decipher), plain) << plain.toStdString();
        // Deciphering then enciphering gives the stored value back.
        EXPECT_EQ(CryptText(CryptText(stored, Decipher), Encipher), stored);
    }
    // Comparisons are case-sensitive: case changes the cipher text.
    EXPECT_NE(CryptText(QStringLiteral("Admin"), Encipher), CryptText(QStringLiteral("admin"), Encipher));
}

TEST(Crypt, KnownVectorForAGivenKey)
{
    // state0 = initial state; each byte: state = ((state + b) mod 255) xor key[i].
    const int s0 = cipherInitialState();
    const int s1 = ((s0 + 'A') % 255) ^ 'k';
    const int s2 = ((s1 + 'B') % 255) ^ 'e';
    const int s3 = ((s2 + 'C') % 255) ^ 'k'; // the key repeats
    const QString expected = QStringLiteral("%1%2%3%4")
                                 .arg(s0, 2, 16, QLatin1Char('0'))
                                 .arg(s1, 2, 16, QLatin1Char('0'))
                                 .arg(s2, 2, 16, QLatin1Char('0'))
                                 .arg(s3, 2, 16, QLatin1Char('0'))
                                 .toUpper();
    EXPECT_EQ(EncipherText(QStringLiteral("ABC"), QStringLiteral("ke")), expected);
    EXPECT_EQ(DecipherText(expected, QStringLiteral("ke")), QStringLiteral("ABC"));
}

TEST(Crypt, MalformedCipherTextGivesEmpty)
{
    for (const char* bad : {"A", "XYZ1", "12G4"})
        EXPECT_EQ(CryptText(QString::fromLatin1(bad), Decipher), QString()) << bad;
}

} // namespace
