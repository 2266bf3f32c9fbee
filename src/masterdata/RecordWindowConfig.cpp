#include "masterdata/RecordWindowConfig.h"

namespace kx::masterdata {
namespace {

struct Contact {
    const char* suffix;
    const char* caption;
};

// Column suffix and caption of each contact box, in the panel's order.
constexpr Contact Contacts[] = {
    {"MobileTelephone", "移动电话"}, {"OtherTelephone", "其他电话"}, {"QQ", "QQ"}, {"Email", "Email"}};

} // namespace

QList<RecordField> contactFields(const QString& prefix, int firstBox)
{
    QList<RecordField> fields;
    int mask = 4;
    for (const Contact& contact : Contacts) {
        fields.append({prefix + QLatin1String(contact.suffix), QStringLiteral("DBEdit%1").arg(firstBox++), FieldKind::Text,
                       FieldRole::OneOfFour, QStringLiteral("RzEdit%1").arg(mask++)});
    }
    return fields;
}

QStringList contactColumns(const QString& prefix)
{
    QStringList columns;
    for (const Contact& contact : Contacts)
        columns << prefix + QLatin1String(contact.suffix);
    return columns;
}

QList<widgets::GridColumn> contactGridColumns(const QString& prefix)
{
    QList<widgets::GridColumn> columns;
    for (const Contact& contact : Contacts)
        columns.append({prefix + QLatin1String(contact.suffix), QString::fromUtf8(contact.caption)});
    return columns;
}

widgets::GridColumn idGridColumn()
{
    return {QStringLiteral("ID"), QStringLiteral("ID"), {}, true, false, 50};
}

} // namespace kx::masterdata
