#include "orders/ChooserLookup.h"

namespace kx::orders {

QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed, int limit)
{
    const char* sql = kind == ChooserKind::Customer
                          ? "SELECT cusID, cusName FROM CustomerFile WHERE %1 ORDER BY ID DESC"
                          : kind == ChooserKind::Product
                                ? "SELECT proID, proName FROM ProductFile WHERE %1 ORDER BY ID DESC"
                                : "SELECT supID, supName FROM SupplierFile WHERE %1 ORDER BY ID DESC";
    const char* column = kind == ChooserKind::Customer ? "cusNameAbbreviation"
                         : kind == ChooserKind::Product ? "proNameAbbreviation"
                                                        : "supNameAbbreviation";
    const db::Dialect& d = connection.dialect();
    const db::ResultSet rs = connection.query(
        d.limit(QString::fromLatin1(sql).arg(d.prefixCondition(QLatin1String(column))), limit),
        {db::Dialect::likePrefix(typed)});
    QStringList entries;
    for (const QVariantList& row : rs.rows())
        entries << db::value::toText(row.at(0)).trimmed() + QLatin1Char(',') + db::value::toText(row.at(1));
    return entries;
}

QString entryCode(const QString& entry)
{
    return entry.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace kx::orders
