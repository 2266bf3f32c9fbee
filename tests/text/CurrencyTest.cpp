/*
 * Pins down the arithmetic of the amount type, which holds a signed 64-bit count of
 * ten-thousandths, so raw 12345678 is the amount 1234.5678. The tests are tables of cases: an
 * input goes through one conversion and the raw count or the text is compared. Parsing, conversion
 * from double, formatting and rounding agree on one rule, half away from zero. They differ at the
 * edge of the range: parsing gives no value, a double saturates, and rounding to fewer decimals
 * settles on the nearest multiple that fits.
 */
#include "text/Currency.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kx {
namespace {

// As amounts these are 922337203685477.5807 and -922337203685477.5808. The negative side reaches
// one ten-thousandth further, so MinRaw has no positive counterpart in 64 bits and the tables test
// -MaxRaw and MinRaw apart.
constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinRaw = std::numeric_limits<std::int64_t>::min();

struct ParseCase {
    const char* text;
    // Counted in ten-thousandths, so "1e3" expects 10000000.
    std::optional<std::int64_t> raw; // nullopt: rejected
};

// An ASSERT that fails here returns from this helper alone, so the caller's loop still goes on to
// its next case.
void expectParses(const ParseCase& c)
{
    SCOPED_TRACE(testing::Message() << "parse(\"" << c.text << "\")");
    const std::optional<Currency> parsed = Currency::parse(QString::fromUtf8(c.text));
    // Must be fatal: past this point a parsed value implies an expected one, and without that
    // *c.raw could read an empty optional.
    ASSERT_EQ(parsed.has_value(), c.raw.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->raw(), *c.raw);
    }
}

// A digit on one side of the point is enough, and blanks, tabs and newlines around the number are
// ignored. The exponent is applied before scaling: "-1.5e-2" is -0.015, raw -150. A zero mantissa
// stays zero whatever the exponent, so "0e99" is not an overflow.
TEST(CurrencyParse, AcceptsPlainSeparatedPaddedAndExponentForms)
{
    const ParseCase cases[] = {
        {"-1234.5678", -12345678},
        {"1,234.5", 12345000},
        {"1,234,567.89", 12345678900},
        {" 12 ", 120000},
        {"\t3\n", 30000},
        {"+7", 70000},
        {".5", 5000},
        {"5.", 50000},
        {"0", 0},
        {"-0", 0},
        {"1e3", 10000000},
        {"1E3", 10000000},
        {"-1.5e-2", -150},
        {"2.5e+1", 250000},
        {"0e99", 0},
        {"922337203685477.5807", MaxRaw},
        {"-922337203685477.5807", -MaxRaw},
        // The most negative amount is written out by toString(); it must read back.
        {"-922337203685477.5808", MinRaw},
    };
    for (const ParseCase& c : cases)
        expectParses(c);
}

// The fifth decimal and all that follow decide the rounding: 1.23455 is 12345.5 ten-thousandths
// and becomes 12346, while 1.23454999 stays 12345. The range check has to follow the rounding:
// 922337203685477.58074 loses its tail and fits exactly, but the same number ending in 75 rounds
// up past MaxRaw and is in the rejected table.
TEST(CurrencyParse, RoundsExtraDecimalsHalfAwayFromZero)
{
    const ParseCase cases[] = {
        {"0.00005", 1},
        {"-0.00005", -1},
        {"0.000049999", 0},
        {"-0.000049999", 0},
        {"1.23455", 12346},
        {"-1.23455", -12346},
        {"1.23454999", 12345},
        {"0.99995", 10000},
        {"-0.99995", -10000},
        {"5e-5", 1},
        {"4.9e-5", 0},
        {"922337203685477.58074", MaxRaw},
    };
    for (const ParseCase& c : cases)
        expectParses(c);
}

// Spreadsheet exports can carry far more digits than the four decimals kept.
TEST(CurrencyParse, LongDigitStringsKeepTheirValue)
{
    // The digits here outnumber what a 64-bit integer can collect, so length alone must not count
    // as overflow. The 32-digit row with e-20 is 123456789012.3456789..., which is
    // 1234567890123456.789 ten-thousandths and rounds up to ...457. In the -0.00015 row the
    // distant last 1 lies beyond the half, and the result is -2 either way.
    const ParseCase cases[] = {
        {"1.0000000000000000000000000000000000000000", 10000},
        {"0.00012345678901234567890123456789012", 1},
        {"-0.00015000000000000000000000000000000000001", -2},
        {"0.30000000000000004440892098500626161694526672363281", 3000},
        {"0.0000000000000000000000000000000000000000000000001", 0},
        {"12345678901234567890123456789012e-20", 1234567890123457},
        {"1e-19", 0},
        {"123456789e-30", 0},
    };
    for (const ParseCase& c : cases)
        expectParses(c);
}

// A rejected text gives an empty optional, not zero, so the caller can tell "-" from "0". Blanks
// are accepted around a number but not inside it. 1e15 looks small, yet it needs 10^19
// ten-thousandths and the limit is about 9.22 * 10^18.
TEST(CurrencyParse, RejectsGarbageAndOverflowInsteadOfWrapping)
{
    const ParseCase cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"-.", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"--1", std::nullopt},
        {"1-", std::nullopt},
        {"1 234", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {"e3", std::nullopt},
        {"1e3.5", std::nullopt},
        {"1e3e4", std::nullopt},
        {"１２", std::nullopt}, // full-width digits
        {"922337203685477.5808", std::nullopt},
        {"922337203685477.58075", std::nullopt},
        {"-922337203685477.5809", std::nullopt},
        {"1000000000000000", std::nullopt},
        {"99999999999999999999999999999999999999999999", std::nullopt},
        {"1e15", std::nullopt},
        {"-1e15", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const ParseCase& c : cases)
        expectParses(c);
}

// A double seldom holds a decimal exactly: 0.1 + 0.2 is slightly above 0.3, and 1.00005 is stored
// slightly below the half. Rounding the stored value exactly would give 10000 for the latter; the
// expected 10001 is what the decimal number as typed rounds to.
TEST(CurrencyFromDouble, RemovesBinaryNoiseBeforeRounding)
{
    struct Case {
        double value;
        std::int64_t raw;
    };
    const Case cases[] = {
        {0.1 + 0.2, 3000},
        {1.1 * 3, 33000},
        {0.00005, 1},
        {-0.00005, -1},
        {1.00005, 10001}, // stored as 1.0000499999...
        {-2.5, -25000},
        {123456.789, 1234567890},
        {0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fromDouble(" << c.value << ")");
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw);
    }
    // The same amount must come out equal whether it arrives as a double or as text, here raw 3000
    // both times.
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2), *Currency::parse(QStringLiteral("0.3")));
}

// fromDouble() returns a plain amount and cannot report failure the way parse() does, so it
// clamps. The clamp has to come before the conversion to an integer, because in C++ converting a
// double that does not fit is undefined. NaN has no side to clamp to and becomes zero.
TEST(CurrencyFromDouble, OutOfRangeSaturatesWithItsSign)
{
    struct Case {
        double value;
        std::int64_t raw;
    };
    const Case cases[] = {
        {1e15, MaxRaw},
        {-1e15, MinRaw},
        {1e300, MaxRaw},
        {-1e300, MinRaw},
        {std::numeric_limits<double>::infinity(), MaxRaw},
        {-std::numeric_limits<double>::infinity(), MinRaw},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fromDouble(" << c.value << ")");
        EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw);
    }
}

struct FormatCase {
    std::int64_t raw;
    // Passed to toString() and used in the trace. The display table holds 2 on every row, and
    // toDisplayString() is called without it.
    int decimals;
    const char* text;
};

// Rounding may carry through every digit: raw 99995 is 9.9995 and prints as 10.00 with two
// decimals. The sign is decided after rounding, so -4 to three decimals prints without a minus.
// The text may also exceed what the type can hold: MaxRaw without decimals prints ...478, whereas
// roundedTo() has to stay at ...477.
TEST(CurrencyToString, RoundsToTheRequestedDecimals)
{
    const FormatCase cases[] = {
        {12345678, 4, "1234.5678"},
        {12345678, 2, "1234.57"},
        {-12345678, 2, "-1234.57"},
        {12345678, 0, "1235"},
        {25000, 0, "3"},
        {-25000, 0, "-3"},
        {24999, 0, "2"},
        {5, 3, "0.001"},
        {-5, 3, "-0.001"},
        {-4, 3, "0.000"}, // no "-0.000"
        {-4999, 0, "0"},
        {10, 4, "0.0010"},
        {99995, 2, "10.00"},
        {-99995, 2, "-10.00"},
        {12345678, 9, "1234.5678"}, // more than four: all four
        {12345678, -1, "1235"},     // fewer than none: none
        {MaxRaw, 4, "922337203685477.5807"},
        {MinRaw, 4, "-922337203685477.5808"},
        {MaxRaw, 2, "922337203685477.58"},
        {MaxRaw, 1, "922337203685477.6"},
        {MaxRaw, 0, "922337203685478"},
        {MinRaw, 0, "-922337203685478"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << " to " << c.decimals << " decimals");
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(c.decimals), QString::fromUtf8(c.text));
    }
}

TEST(CurrencyToString, ReadsBackThroughParse)
{
    // The smallest steps and both limits. With no argument toString() has to write all four
    // decimals, or raw 1 would print as zero and not read back.
    for (const std::int64_t raw : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{-12345678},
                                   MaxRaw, MinRaw}) {
        SCOPED_TRACE(raw);
        const std::optional<Currency> back = Currency::parse(Currency::fromRaw(raw).toString());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->raw(), raw);
    }
}

TEST(CurrencyToDisplayString, UsesThousandsSeparatorsTwoDecimalsAndAMinusSign)
{
    const FormatCase cases[] = {
        {0, 2, "0.00"},
        {10000, 2, "1.00"},
        {9999900, 2, "999.99"},
        {10000000, 2, "1,000.00"},
        {-10000000, 2, "-1,000.00"},
        {-1000000, 2, "-100.00"},
        {1234000000, 2, "123,400.00"},
        {-1234000000, 2, "-123,400.00"},
        {12345678910, 2, "1,234,567.89"},
        {-12345678910, 2, "-1,234,567.89"},
        {-9999950, 2, "-1,000.00"}, // rounding adds a digit group
        {-40, 2, "0.00"},           // rounds to zero: no sign
        {-50, 2, "-0.01"},
        {MaxRaw, 2, "922,337,203,685,477.58"},
        {MinRaw, 2, "-922,337,203,685,477.58"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw);
        EXPECT_EQ(Currency::fromRaw(c.raw).toDisplayString(), QString::fromUtf8(c.text));
    }
}

// Rounds to a multiple of the step for the decimals: with two decimals the step is 100, so 12345
// goes to 12300 and 12350 to 12400. Four or more decimals change nothing. For MaxRaw with one
// decimal the nearest multiple would end in 6000, above the limit of 5807, so the result ends in
// 5000.
TEST(CurrencyRoundedTo, RoundsHalfAwayFromZeroAndStaysInRange)
{
    struct Case {
        std::int64_t raw;
        int decimals;
        std::int64_t rounded;
    };
    const Case cases[] = {
        {25000, 0, 30000},
        {-25000, 0, -30000},
        {24999, 0, 20000},
        {-24999, 0, -20000},
        {12345, 2, 12300},
        {12350, 2, 12400},
        {-12350, 2, -12400},
        {12345, 3, 12350},
        {-12345, 3, -12350},
        {12345, 4, 12345},
        {12345, 6, 12345},
        // Rounding away from zero would leave the 64-bit range: the nearest
        // multiple that fits, never a wrapped value of the other sign.
        {MaxRaw, 0, 922337203685477 * Currency::Scale},
        {MinRaw, 0, -922337203685477 * Currency::Scale},
        {MaxRaw, 1, 922337203685477'5000},
        {MaxRaw, 2, 922337203685477'5800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << " to " << c.decimals << " decimals");
        EXPECT_EQ(Currency::fromRaw(c.raw).roundedTo(c.decimals).raw(), c.rounded);
    }
}

} // namespace
} // namespace kx
