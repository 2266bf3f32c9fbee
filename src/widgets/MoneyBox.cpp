#include "widgets/MoneyBox.h"

#include "db/ResultSet.h"
#include "text/Currency.h"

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

QVariant moneyToStore(const QString& text, const QVariant& stored)
{
    if (text.trimmed().isEmpty())
        return {};
    if (!db::value::isNull(stored) && text == moneyText(stored))
        return QVariant::fromValue(db::value::toCurrency(stored));
    const std::optional<Currency> typed = Currency::parse(text);
    return typed ? QVariant::fromValue(*typed) : QVariant();
}

} // namespace kx::widgets
