// What money and date boxes show for a stored value and store for a text.

#include "support/QtPrinters.h"
#include "text/Currency.h"
#include "widgets/DateBox.h"
#include "widgets/MoneyBox.h"

#include <gtest/gtest.h>

namespace kx::widgets {
namespace {

QVariant money(const char* text)
{
    return QVariant::fromValue(Currency::parse(QString::fromLatin1(text)).value());
}

TEST(MoneyBox, ShowsTwoDecimalsAndKeepsTheStoredFourWhenLeftAsShown)
{
    EXPECT_EQ(moneyText(QVariant()), QString());
    // The shown text rounds .125 up to .13, while the text for editing keeps four decimals and
    // drops the grouping, so opening a value for editing loses nothing.
    EXPECT_EQ(moneyText(money("1234567.125")), QStringLiteral("1,234,567.13"));
    EXPECT_EQ(moneyEditText(money("1234567.125")), QStringLiteral("1234567.1250"));

    struct Case {
        const char* text;
        const char* stored; // nullptr = null
        const char* expected; // nullptr = null
    };
    // The stored value is kept only if the text is exactly what is shown for it. 1,234,567.13
    // therefore gives back 1234567.125, but 1234567.13 without the commas counts as typed and
    // gives 1234567.13. Blank text clears a stored 5 to null.
    for (const Case c : {Case{"", "5", nullptr}, Case{"  ", nullptr, nullptr}, Case{"abc", nullptr, nullptr},
                         // the shown text of the stored value keeps all four decimals
                         Case{"1,234,567.13", "1234567.125", "1234567.125"},
                         // anything typed is read as typed
                         Case{"1234567.13", "1234567.125", "1234567.13"}, Case{"0.0001", nullptr, "0.0001"},
                         Case{"-12.5", "3", "-12.5"}}) {
        SCOPED_TRACE(c.text);
        const QVariant stored = c.stored ? money(c.stored) : QVariant();
        const QVariant result = moneyToStore(QString::fromLatin1(c.text), stored);
        // Null is expected both for blank text and for text that is no number; telling these apart
        // is the job of moneyRefusal().
        if (!c.expected) {
            EXPECT_FALSE(result.isValid());
            continue;
        }
        ASSERT_TRUE(result.canConvert<Currency>());
        EXPECT_EQ(result.value<Currency>(), money(c.expected).value<Currency>());
    }
}

// A money box refuses what its column cannot hold exactly instead of
// storing null or a rounded amount.
TEST(MoneyBox, RefusesWhatTheColumnCannotHoldExactly)
{
    // An empty refusal means that the text is accepted.
    const QString none;
    const QString notANumber = QStringLiteral("金额无效,请输入数字!");
    const QString tooLarge = QStringLiteral("金额超出范围,绝对值须小于 100,000,000,000!");
    const QString tooFine = QStringLiteral("金额最多四位小数!");
    struct Case {
        const char* text;
        QString refusal;
    };
    // Decimals are counted by value, not by the digits typed: 12345e-4 is 1.2345 and fits,
    // 12345e-5 is 0.12345 and has one too many, and the trailing zeros of 1.23450000 do not count.
    // The limit itself, 100000000000, is already too large. Enormous exponents still get the
    // refusal for size or fineness, not the one for a bad number.
    for (const Case& c : {
             // stored as null: nothing typed
             Case{"", none}, Case{"  ", none}, Case{"-", none}, Case{".", none}, Case{"-.", none},
             Case{"1,234.5678", none}, Case{"-0.0001", none}, Case{"1.23450000", none}, Case{"1e3", none},
             Case{"12345e-4", none},
             // the largest amounts on either side of 10^11
             Case{"99,999,999,999.9999", none}, Case{"-99999999999.9999", none},
             Case{"100000000000", tooLarge}, Case{"-100000000000", tooLarge}, Case{"1e11", tooLarge},
             Case{"1234567890123456789", tooLarge}, Case{"99999999999999999999.5", tooLarge},
             Case{"1e999999999999", tooLarge},
             Case{"0.00001", tooFine}, Case{"1.23456", tooFine}, Case{"12345e-5", tooFine}, Case{"1e-999999999999", tooFine},
             Case{"abc", notANumber}, Case{"1.2.3", notANumber}, Case{"1-", notANumber}, Case{"e5", notANumber},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(moneyRefusal(QString::fromLatin1(c.text)), c.refusal);
    }
    // The text shown for a stored amount keeps it, whatever it is.
    const QVariant huge = QVariant::fromValue(Currency::fromInt(500'000'000'000));
    // The amount lies above the limit, yet its own shown text is accepted when the stored value is
    // passed along; the same text without it is refused.
    EXPECT_EQ(moneyRefusal(moneyText(huge), huge), none);
    EXPECT_EQ(moneyRefusal(moneyText(huge)), tooLarge);
}

TEST(DateBox, AcceptsBlankOrARealDate)
{
    struct Case {
        const char* text;
        bool acceptable;
    };
    // 2024 is a leap year and 2023 is not, so only the first has a 29 February. A time may follow
    // the date but must be a real one, and month and day need two digits each.
    for (const Case c : {Case{"", true}, Case{"   ", true}, Case{"2024-02-29", true}, Case{" 2024-03-01 12:00", true},
                         Case{"2024-03-01 12:00:59", true}, Case{"2030-02-30", false}, Case{"2023-02-29", false},
                         Case{"2024-13-01", false}, Case{"2024-3-5", false}, Case{"2024/03/05", false},
                         Case{"2024-03-05x", false}, Case{"2024-03-05 25:00", false}, Case{"today", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dateAcceptable(QString::fromLatin1(c.text)), c.acceptable);
    }
}

TEST(DateBox, ShowsTheDateAndStoresOnlyValidDates)
{
    EXPECT_EQ(dateText(QStringLiteral("2024-02-29 00:00:00")), QStringLiteral("2024-02-29"));
    EXPECT_EQ(dateText(QVariant()), QString());
    struct Case {
        const char* text;
        const char* stored; // nullptr = null
    };
    // The typed time is dropped: 12:00 is stored as midnight of the same day. A text that is no
    // real date gives null.
    for (const Case c : {Case{"2024-02-29", "2024-02-29 00:00:00"}, Case{" 2024-03-01 12:00", "2024-03-01 00:00:00"},
                         Case{"2023-02-29", nullptr}, Case{"2030-02-30", nullptr}, Case{"today", nullptr}}) {
        SCOPED_TRACE(c.text);
        const QVariant result = dateToStore(QString::fromLatin1(c.text));
        EXPECT_EQ(result.isValid(), c.stored != nullptr);
        if (c.stored)
            EXPECT_EQ(result.toString(), QString::fromLatin1(c.stored));
    }
}

} // namespace
} // namespace kx::widgets
