#pragma once

#include "db/ResultSet.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace kx::browse {

// The five inputs of the profit overview as the sums read them; a null
// (nothing summed) counts as 0.
struct ProfitInputs {
    QVariant receivable, received, cost, logistics, other;
};
// The inputs from the one row of an overview sum statement (columns
// receivable, received, cost, logistics, other); all null when it has none.
ProfitInputs profitInputs(const db::ResultSet& sums);

// The texts of the overview's boxes. Every money box reads "%8.0f" (a
// whole number right-aligned in eight characters); a rate reads "%8.2f"
// and "%", or "0%" when its base is 0.
struct ProfitOverview {
    QString receivable, received, cost, logistics, other;
    QString outstanding;
    QString actualGross, actualProfit, actualRate;
    QString theoreticalGross, theoreticalProfit, theoreticalRate;
};

// The derived boxes come from the unrounded inputs; a rate divides the
// profit as its box shows it (already whole) by the unrounded base, so the
// rate agrees with the figure beside it rather than with the exact one.
ProfitOverview computeProfitOverview(const ProfitInputs& inputs);

// The overview box's caption: the period word ("本日", "本月", "本年",
// "所有时段"), the product's name or, without one, "所有产品", and the
// range word ("已纳入", "已剔除", "所有") once a period has been chosen.
QString profitCaption(const QString& periodWord, const std::optional<QString>& productName,
                      const QString& rangeWord = {});

} // namespace kx::browse
