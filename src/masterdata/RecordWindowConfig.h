#pragma once

#include "widgets/DataGrid.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kx::masterdata {

// What a record box asks of the user, shown by its background colour.
enum class FieldRole {
    Plain,    // optional
    Required, // sky blue: must be filled
    OneOfFour // silver: at least one box of the group must be filled
};

// How a bound column is edited.
enum class FieldKind {
    Text,   // a line edit
    Choice, // an editable drop-down (sex, property)
    Date,   // a line edit holding "yyyy-MM-dd"; empty is null
    Money   // a line edit showing ",0.00" and storing the column's four decimals exactly
};

// One box of the record panel bound to a column of the current row.
struct RecordField {
    QString column;  // column of the record table
    QString box;     // objectName of the box
    FieldKind kind = FieldKind::Text;
    FieldRole role = FieldRole::Plain;
    QString mask;    // objectName of the "***" box laid over it while masked; empty = never masked
};

// A reference that forbids deleting a record: rows of `table` whose
// `column` equals the record's code.
struct ReferenceCheck {
    QString table;
    QString column;
    QString message;
};

// Everything in which the four record files differ. The record window reads
// its table, codes, checks and messages from here; a file adds only what is
// really its own through the window's virtual hooks.
struct RecordWindowConfig {
    QString table;            // "StaffFile"
    QString codeColumn;       // "staID": typed on insert, never changed afterwards
    QString photoColumn;      // "staPhotoAddress"
    QString linkName;         // attachment link name, "CRM_STAFFFILE"
    QString searchColumn;     // short name; "查询" matches its beginning
    QString filterColumn;     // the bar's filter drop-down ("部门检索")
    bool emptyFilterIsNull = true; // the empty choice lists rows where the column is null (else: all rows)
    QString propertyColumn;   // the property drop-down's column, filled from the stored values; empty = none
    QString pickerColumn;     // column of the picker box's hidden code ("LeaderCode"); empty = no picker box
    bool visibility = false;  // the list obeys the user's visibility condition
    QString reservedRecord;   // a code never listed, modified or deleted ("00000000"); empty = none
    QList<RecordField> fields;
    QStringList requiredOrder; // columns that must be filled, in the order they are checked (code and picker included)
    QString requiredMessage;
    QString codeExistsMessage; // "该员工代码已经存在,请重新输入代码!"
    QStringList duplicateColumns; // equal values in another record ask before saving
    QString duplicateMessage;
    QList<ReferenceCheck> referenceChecks;
    QString rightPrefix;      // "B1": B1A 修改 and pictures, B1B 添加, B1C 删除, B1D 导出, B1E the mask check box
    QList<widgets::GridColumn> columns;
    QStringList maskedColumns; // grid columns hidden while the masks are shown
};

// What does not match between a configuration, the form it is bound to and
// the schema: boxes that are missing or of the wrong kind, columns the table
// does not have, required columns without a box. Empty when all match. A
// mismatch would otherwise store null for the column on every edit.
QStringList configurationProblems(const RecordWindowConfig& config, const QObject& form);

// The staff, customer and supplier files share a contact group: mobile,
// other telephone, QQ and e-mail (columns `prefix` + "MobileTelephone",
// "OtherTelephone", "QQ", "Email"), silver, each under a "***" box. The
// value boxes are DBEdit<firstBox> onwards, the masks RzEdit4 to RzEdit7.
QList<RecordField> contactFields(const QString& prefix, int firstBox);
QStringList contactColumns(const QString& prefix);
// The contact group's grid columns, in the same order.
QList<widgets::GridColumn> contactGridColumns(const QString& prefix);
// The list's first column: the record's ID with the record count under it.
widgets::GridColumn idGridColumn();

} // namespace kx::masterdata
