/*
 * Checks a record window's configuration against the schema and a built form, and supplies the
 * column lists that several files share. The check only collects messages and changes nothing; it
 * finds boxes by object name, so the form's widgets must exist before it runs. The contact
 * functions all walk one table, which keeps boxes, masks, column names and grid columns in the
 * same order.
 */
#include "masterdata/RecordWindowConfig.h"

#include "db/Schema.h"

#include <QComboBox>
#include <QLineEdit>

namespace kx::masterdata {
namespace {

// The suffix is plain ASCII, so QLatin1String is enough for it; the caption holds Chinese text and
// has to be read as UTF-8.
struct Contact {
    const char* suffix;
    const char* caption;
};

// Column suffix and caption of each contact box, in the panel's order.
constexpr Contact Contacts[] = {
    {"MobileTelephone", "移动电话"}, {"OtherTelephone", "其他电话"}, {"QQ", "QQ"}, {"Email", "Email"}};

} // namespace

QStringList configurationProblems(const RecordWindowConfig& config, const QObject& form)
{
    QStringList problems;
    const db::TableDef* table = db::findTable(config.table);
    // Every later check looks columns up through this pointer, so an unknown table ends the check
    // with this one problem.
    if (!table)
        return {QStringLiteral("unknown table %1").arg(config.table)};
    // An empty name is a problem only for a column that is not optional; a name that is given must
    // exist in the table either way.
    const auto needColumn = [&](const QString& column, const char* role, bool optional = true) {
        if (column.isEmpty() ? !optional : !table->column(column))
            problems << QStringLiteral("%1: %2 column \"%3\" is not in the table").arg(config.table, QLatin1String(role), column);
    };
    needColumn(config.codeColumn, "code", false);
    needColumn(config.photoColumn, "picture", false);
    needColumn(config.searchColumn, "search", false);
    needColumn(config.filterColumn, "filter", false);
    needColumn(config.propertyColumn, "property");
    needColumn(config.pickerColumn, "picker");

    // The code and picker columns have boxes outside config.fields. Without these entries a
    // required "staID" or "LeaderCode" would be reported as having no box.
    QStringList bound{config.codeColumn};
    if (!config.pickerColumn.isEmpty())
        bound << config.pickerColumn;
    for (const RecordField& field : config.fields) {
        needColumn(field.column, "bound");
        bound << field.column;
        const QObject* box = form.findChild<QObject*>(field.box);
        const bool lineEdit = qobject_cast<const QLineEdit*>(box) != nullptr;
        const bool comboBox = qobject_cast<const QComboBox*>(box) != nullptr;
        // The empty name is tested too because findChild() with a null name matches any child and
        // would hide the omission.
        if (field.box.isEmpty() || !box)
            problems << QStringLiteral("%1: no box \"%2\" for column %3").arg(config.table, field.box, field.column);
        else if (field.kind == FieldKind::Choice ? !comboBox : !lineEdit)
            problems << QStringLiteral("%1: box \"%2\" of column %3 is not a %4")
                            .arg(config.table, field.box, field.column,
                                 field.kind == FieldKind::Choice ? QStringLiteral("drop-down") : QStringLiteral("line edit"));
        if (!field.mask.isEmpty() && !form.findChild<QLineEdit*>(field.mask))
            problems << QStringLiteral("%1: no mask box \"%2\" for column %3").arg(config.table, field.mask, field.column);
    }
    // Runs after the field loop, since only then does the bound list hold every column.
    for (const QString& column : config.requiredOrder) {
        if (!bound.contains(column))
            problems << QStringLiteral("%1: required column %2 has no box").arg(config.table, column);
    }
    for (const QString& column : config.duplicateColumns)
        needColumn(column, "duplicate");
    for (const ReferenceCheck& check : config.referenceChecks) {
        const db::TableDef* other = db::findTable(check.table);
        if (!other || !other->column(check.column))
            problems << QStringLiteral("%1: reference %2.%3 is not in the schema").arg(config.table, check.table, check.column);
    }
    return problems;
}

QList<RecordField> contactFields(const QString& prefix, int firstBox)
{
    QList<RecordField> fields;
    // Value and mask boxes count up together. With prefix "sta" and firstBox 7, staMobileTelephone
    // gets DBEdit7 under RzEdit4 and staEmail gets DBEdit10 under RzEdit7.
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
