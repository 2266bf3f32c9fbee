// The profit overview's boxes from its five inputs: whole-number money
// boxes, rates from the rounded profits, "0%" on an empty base; its caption.

#include "browse/ProfitOverview.h"

#include "text/Currency.h"

#include <gtest/gtest.h>

using namespace kx::browse;

namespace {

QVariant money(double value) { return QVariant::fromValue(kx::Currency::fromDouble(value)); }

TEST(ProfitOverviewTest, BoxesFromTheInputs)
{
    const struct {
        const char* what;
        ProfitInputs in;
        // receivable, received, cost, logistics, other, outstanding,
        // actual gross, profit, rate, theoretical gross, profit, rate
        const char* out[12];
    } cases[] = {
        {"no sales at all: nulls are 0, both rates 0%",
         {},
         {"       0", "       0", "       0", "       0", "       0", "       0", "       0", "       0", "0%",
          "       0", "       0", "0%"}},
        {"whole amounts",
         {money(1000), money(800), money(500), money(50), money(30)},
         {"    1000", "     800", "     500", "      50", "      30", "     200", "     300", "     220",
          "   27.50%", "     500", "     420", "   42.00%"}},
        // Profit 100.4 - 0 shows as 100; the rate divides that 100 by the
        // unrounded 100.4, not 100.4 by itself.
        {"rates from the profits as shown",
         {money(100.4), money(100.4), QVariant(), QVariant(), QVariant()},
         {"     100", "     100", "       0", "       0", "       0", "       0", "     100", "     100",
          "   99.60%", "     100", "     100", "   99.60%"}},
        {"losses and nothing received",
         {money(10), money(0), money(25), money(1), money(0)},
         {"      10", "       0", "      25", "       1", "       0", "      10", "     -25", "     -26", "0%",
          "     -15", "     -16", " -160.00%"}},
    };
    for (const auto& c : cases) {
        const ProfitOverview o = computeProfitOverview(c.in);
        const QString got[] = {o.receivable, o.received, o.cost, o.logistics, o.other, o.outstanding,
                               o.actualGross, o.actualProfit, o.actualRate, o.theoreticalGross,
                               o.theoreticalProfit, o.theoreticalRate};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], QString::fromLatin1(c.out[i])) << c.what << ", box " << i;
    }
}

TEST(ProfitOverviewTest, Caption)
{
    EXPECT_EQ(profitCaption(QStringLiteral("所有时段"), std::nullopt),
              QStringLiteral("利润概况···时段:所有时段···产品:所有产品"));
    EXPECT_EQ(profitCaption(QStringLiteral("本月"), std::nullopt, QStringLiteral("已剔除")),
              QStringLiteral("利润概况···时段:本月···产品:所有产品···范围:已剔除"));
    EXPECT_EQ(profitCaption(QStringLiteral("本日"), QStringLiteral("杯"), QStringLiteral("所有")),
              QStringLiteral("利润概况···时段:本日···产品:杯···范围:所有"));
}

} // namespace
