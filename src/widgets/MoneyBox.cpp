#include "widgets/MoneyBox.h"

#include "db/ResultSet.h"
#include "text/Currency.h"

#include <QRegularExpression>

namespace kx::widgets {

QString moneyText(const QVariant& stored)
{
    if (db::value::isNull(stored))
        return {};
    return db::value::toCurrency(stored).toDisplayString();
}

QString moneyEditText(const QVariant& stored)
{
    if (db::value::isNull(stored))
        return {};
    return db::value::toCurrency(stored).toString(4);
}

namespace {

// Ten-thousandths of 10^11, the first amount refused.
constexpr std::int64_t MoneyLimit = std::int64_t{100'000'000'000} * Currency::Scale;

// The box still shows the stored amount as it was put there: it keeps the
// stored value, all four decimals of it.
bool showsStored(const QString& text, const QVariant& stored)
{
    return !db::value::isNull(stored) && text == moneyText(stored);
}

} // namespace

QString moneyRefusal(const QString& text, const QVariant& stored)
{
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    // What is left after erasing the digits: nothing was typed.
    static const QRegularExpression noDigits(QStringLiteral("^[+-]?\\.?$"));
    if (noDigits.match(plain).hasMatch())
        return {};
    if (showsStored(text, stored))
        return {};

    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch m = number.match(plain);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return QStringLiteral("金额无效,请输入数字!");
    const QString tooLarge = QStringLiteral("金额超出范围,绝对值须小于 100,000,000,000!");
    const QString tooFine = QStringLiteral("金额最多四位小数!");
    int exponent = 0;
    if (m.hasCaptured(3)) {
        bool ok = false;
        exponent = m.captured(3).toInt(&ok);
        if (!ok)
            return m.captured(3).startsWith(QLatin1Char('-')) ? tooFine : tooLarge;
    }
    QString fraction = m.captured(2);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() - exponent > 4)
        return tooFine;
    // Currency::parse gives nothing for an amount beyond its 64 bits.
    const std::optional<Currency> value = Currency::parse(plain);
    if (!value || value->raw() >= MoneyLimit || value->raw() <= -MoneyLimit)
        return tooLarge;
    return {};
}

QVariant moneyToStore(const QString& text, const QVariant& stored)
{
    if (text.trimmed().isEmpty())
        return {};
    if (showsStored(text, stored))
        return QVariant::fromValue(db::value::toCurrency(stored));
    const std::optional<Currency> typed = Currency::parse(text);
    return typed ? QVariant::fromValue(*typed) : QVariant();
}

} // namespace kx::widgets
