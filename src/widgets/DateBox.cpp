#include "widgets/DateBox.h"

#include "db/ResultSet.h"

#include <QDate>

namespace kx::widgets {

QString dateText(const QVariant& stored)
{
    return db::value::toText(stored).left(10);
}

QVariant dateToStore(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))) : QVariant();
}

} // namespace kx::widgets
