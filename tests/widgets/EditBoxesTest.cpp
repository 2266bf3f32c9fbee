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
    EXPECT_EQ(moneyText(money("1234567.125")), QStringLiteral("1,234,567.13"));
    EXPECT_EQ(moneyEditText(money("1234567.125")), QStringLiteral("1234567.1250"));

    struct Case {
        const char* text;
        const char* stored; // nullptr = null
        const char* expected; // nullptr = null
    };
    for (const Case c : {Case{"", "5", nullptr}, Case{"  ", nullptr, nullptr}, Case{"abc", nullptr, nullptr},
                         // the shown text of the stored value keeps all four decimals
                         Case{"1,234,567.13", "1234567.125", "1234567.125"},
                         // anything typed is read as typed
                         Case{"1234567.13", "1234567.125", "1234567.13"}, Case{"0.0001", nullptr, "0.0001"},
                         Case{"-12.5", "3", "-12.5"}}) {
        SCOPED_TRACE(c.text);
        const QVariant stored = c.stored ? money(c.stored) : QVariant();
        const QVariant result = moneyToStore(QString::fromLatin1(c.text), stored);
        if (!c.expected) {
            EXPECT_FALSE(result.isValid());
            continue;
        }
        ASSERT_TRUE(result.canConvert<Currency>());
        EXPECT_EQ(result.value<Currency>(), money(c.expected).value<Currency>());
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
