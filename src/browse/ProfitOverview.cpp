/*
 * Turns the five sums of a profit query into the texts shown in the overview boxes. profitInputs
 * picks the raw values out of the first row, and computeProfitOverview converts them to double,
 * forms the differences and passes each result to the formatting helpers. profitCaption builds the
 * heading on its own. No state is kept between calls.
 */
#include "browse/ProfitOverview.h"

#include <cstdio>

namespace kx::browse {

namespace {

// A null sum becomes 0.0, so one missing figure still leaves the other boxes computable.
double number(const QVariant& v)
{
    return db::value::isNull(v) ? 0.0 : db::value::toCurrency(v).toDouble();
}

// printf's "%8.0f": the nearest whole number, right-aligned in eight
// characters; -0 prints as plain 0.
QString whole(double value)
{
    char buffer[64];
    // Adding 0.0 turns an exact -0.0 into +0.0, which would otherwise print with a minus sign.
    std::snprintf(buffer, sizeof buffer, "%8.0f", value + 0.0);
    return QString::fromLatin1(buffer);
}

QString rate(const QString& shownProfit, double base)
{
    if (base == 0.0)
        return QStringLiteral("0%");
    char buffer[64];
    // The shown text is padded on the left, hence the trim. Example: received 300 and profit 100.4
    // show "100", so the rate is 100 / 300 = 33.33%, not 33.47%.
    std::snprintf(buffer, sizeof buffer, "%8.2f", shownProfit.trimmed().toDouble() / base * 100.0);
    return QString::fromLatin1(buffer) + QLatin1Char('%');
}

} // namespace

ProfitInputs profitInputs(const db::ResultSet& sums)
{
    if (sums.isEmpty())
        return {};
    auto at = [&](const char* column) { return sums.valueAt(0, QLatin1String(column)); };
    return {at("receivable"), at("received"), at("cost"), at("logistics"), at("other")};
}

ProfitOverview computeProfitOverview(const ProfitInputs& inputs)
{
    const double receivable = number(inputs.receivable), received = number(inputs.received);
    const double cost = number(inputs.cost), logistics = number(inputs.logistics), other = number(inputs.other);
    ProfitOverview o;
    o.outstanding = whole(receivable - received);
    o.actualGross = whole(received - cost);
    o.actualProfit = whole(received - cost - logistics - other);
    o.theoreticalGross = whole(receivable - cost);
    o.theoreticalProfit = whole(receivable - cost - logistics - other);
    // The rates parse the profit texts, so those have to be filled first.
    o.actualRate = rate(o.actualProfit, received);
    o.theoreticalRate = rate(o.theoreticalProfit, receivable);
    o.receivable = whole(receivable);
    o.received = whole(received);
    o.cost = whole(cost);
    o.logistics = whole(logistics);
    o.other = whole(other);
    return o;
}

QString profitCaption(const QString& periodWord, const std::optional<QString>& productName, const QString& rangeWord)
{
    const QString separator = QStringLiteral("···");
    QString caption = QStringLiteral("利润概况") + separator + QStringLiteral("时段:") + periodWord + separator +
                      QStringLiteral("产品:") + productName.value_or(QStringLiteral("所有产品"));
    if (!rangeWord.isEmpty())
        caption += separator + QStringLiteral("范围:") + rangeWord;
    return caption;
}

} // namespace kx::browse
