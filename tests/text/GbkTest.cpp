/*
 * Checks the conversion between Qt strings and GBK bytes, and the choice between UTF-8 and GBK for
 * bytes of unknown encoding. Neither direction reports an error: what cannot be converted is left
 * out and the text around it survives. The expected bytes are written in hex, so the tables do not
 * depend on the converter they test.
 */
#include "text/Gbk.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kx::text {
namespace {

// One text in both encodings; the first member is the UTF-8 of the source literal.
struct TextBytes {
    const char* utf8;
    QByteArray gbk;
};

// Byte forms as the Windows edition writes them (code page 936).
const TextBytes KnownForms[] = {
    {"凯迅订单管理系统", QByteArray::fromHex("bfadd1b8b6a9b5a5b9dcc0edcfb5cdb3")},
    {"系统保留代码", QByteArray::fromHex("cfb5cdb3b1a3c1f4b4fac2eb")},
    {"你好", QByteArray::fromHex("c4e3bac3")},
    {"订单No.123", QByteArray::fromHex("b6a9b5a5") + "No.123"},
    {"€", QByteArray::fromHex("80")},
    {"plain ASCII, 1.5", "plain ASCII, 1.5"},
    {"", QByteArray()},
};

TEST(Gbk, ConvertsBothWaysToTheWindowsByteForm)
{
    for (const TextBytes& c : KnownForms) {
        SCOPED_TRACE(c.utf8);
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(toGbk(text), c.gbk);
        EXPECT_EQ(fromGbk(c.gbk), text);
        // Holds only because every text in the table can be written in GBK; a dropped character
        // would not come back.
        EXPECT_EQ(fromGbk(toGbk(text)), text);
    }
}

// A QString stores an emoji as two UTF-16 units, and both have to go without taking a neighbour
// along, at the start, in the middle or at the end.
TEST(Gbk, UnrepresentableCharactersAreDroppedAndTheRestKept)
{
    struct Case {
        const char* utf8;
        const char* kept;
    };
    const Case cases[] = {
        {"订单😀管理", "订单管理"},
        {"😀系统保留代码", "系统保留代码"},
        {"系统保留代码😀", "系统保留代码"},
        {"a😀😀b", "ab"},
        {"Ω한국", "Ω"}, // Greek is in GBK, Hangul is not
        {"😀", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toGbk(QString::fromUtf8(c.utf8)), toGbk(QString::fromUtf8(c.kept)));
    }
}

TEST(Gbk, InvalidBytesAreSkippedAndTheRestDecoded)
{
    struct Case {
        QByteArray gbk;
        const char* text;
    };
    // Skipping one bad byte must not shift the pairing of the rest: in c4e3 ff bac3 the ff goes
    // and bac3 is still read as a pair. In the last row only ba is dropped; 0a is kept as the
    // newline it is.
    const Case cases[] = {
        {QByteArray::fromHex("c4e3ffbac3"), "你好"},   // 0xFF never starts a character
        {QByteArray::fromHex("ffc4e3bac3"), "你好"},
        {QByteArray::fromHex("c4e3ba"), "你"},         // cut off inside the last character
        {QByteArray::fromHex("c4e3ba0a"), "你\n"},   // 0xBA with a bad second byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gbk.toHex().constData());
        EXPECT_EQ(fromGbk(c.gbk), QString::fromUtf8(c.text));
    }
}

TEST(Gbk, IsValidUtf8)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // Well-formed lead and continuation bytes are not enough: over-long forms, surrogates and
    // values past the Unicode range must fail too. Empty input counts as valid.
    const Case cases[] = {
        {QByteArray(), true},
        {"plain ASCII", true},
        {QByteArray("凯迅订单管理系统"), true},
        {QByteArray("😀"), true},
        {QByteArray::fromHex("bfadd1b8b6a9b5a5"), false}, // GBK "凯迅订单"
        {QByteArray::fromHex("e587af"), true},             // 凯
        {QByteArray::fromHex("e587"), false},              // cut off
        {QByteArray::fromHex("c0af"), false},              // over-long '/'
        {QByteArray::fromHex("eda080"), false},            // encoded surrogate
        {QByteArray::fromHex("f4908080"), false},          // beyond U+10FFFF
        {QByteArray::fromHex("80"), false},                // lone continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

TEST(Gbk, DecodeUtf8OrGbkPicksTheEncodingThatFits)
{
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    // In the GBK row ca would open a two-byte UTF-8 sequence, but fd cannot continue it, so the
    // bytes are read as GBK. Pure ASCII gives the same text in both encodings.
    const Case cases[] = {
        {QByteArray("[数据库]\nDbName=凯迅"), "[数据库]\nDbName=凯迅"},
        {QByteArray::fromHex("5bcafdbeddbfe25d"), "[数据库]"}, // the same written as GBK
        {toGbk(QStringLiteral("系统保留代码")), "系统保留代码"},
        {"Server=127.0.0.1", "Server=127.0.0.1"},
        {QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(decodeUtf8OrGbk(c.bytes), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace kx::text
