/*
 * Sets up the shared record window for StaffFile and carries changed names over to the Land table
 * after a save. The configuration goes to the base constructor first, then the form is built, and
 * only then are its controls bound. From there the base runs the window and comes back through
 * afterPost().
 */
#include "masterdata/StaffFileForm1.h"

#include "data/CommonRoutines.h"
#include "db/RowEditor.h"

#include "ui_StaffFileForm1.h"

using namespace kx::masterdata;

// Static because the constructor calls it for the base class's argument, before this object's own
// members exist.
kx::masterdata::RecordWindowConfig TStaffFileForm1::staffConfig()
{
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    RecordWindowConfig c;
    c.table = s("StaffFile");
    c.codeColumn = s("staID");
    c.photoColumn = s("staPhotoAddress");
    c.linkName = s("CRM_STAFFFILE");
    c.searchColumn = s("staNameAbbreviation");
    c.filterColumn = s("staDepartment");
    c.emptyFilterIsNull = true;
    c.propertyColumn = s("staProperty");
    c.pickerColumn = s("LeaderCode");
    c.visibility = true;
    c.reservedRecord = s("00000000");
    // Entries that name only column and box are optional text fields by default. The code and the
    // leader are absent because they have their own boxes.
    c.fields = {
        {s("staName"), s("DBEdit2"), FieldKind::Text, FieldRole::Required},
        {s("staNameAbbreviation"), s("DBEdit3"), FieldKind::Text, FieldRole::Required},
        {s("staSex"), s("DBComboBox1"), FieldKind::Choice, FieldRole::Required},
        {s("staDepartment"), s("DBEdit4")},
        {s("staInDate"), s("DBEdit5"), FieldKind::Date},
        {s("staDimissionDate"), s("DBEdit6"), FieldKind::Date},
        {s("staProperty"), s("DBComboBox2"), FieldKind::Choice},
        {s("staRemarks"), s("DBEdit11")},
    };
    // Takes DBEdit7 to DBEdit10, which is why the remarks above use DBEdit11.
    c.fields += contactFields(s("sta"), 7);
    // The order differs from the field list: with both names empty, the short name is checked
    // before the full name. The contact columns are left out because one filled box of the four is
    // enough.
    c.requiredOrder = {s("staID"), s("staNameAbbreviation"), s("staName"), s("staSex"), s("LeaderCode")};
    c.requiredMessage = s("请输入必填项目(天蓝色背景区域+银色背景区域四选一)");
    c.codeExistsMessage = s("该员工代码已经存在,请重新输入代码!");
    c.duplicateColumns = {s("staName")};
    c.duplicateMessage = s("此姓名的员工已存在!");
    // The second check uses the same Land column by which afterPost() finds the account.
    c.referenceChecks = {{s("CustomerFile"), s("cus_staID"), s("有客户隶属该员工,禁止删除!")},
                         {s("Land"), s("lanBarbarismCode"), s("请先删除该员工的登陆帐号!")}};
    c.rightPrefix = s("B1");
    c.columns = {
        idGridColumn(),
        {s("staID"), s("员工代码")},
        {s("staName"), s("员工姓名")},
        {s("staNameAbbreviation"), s("员工简称")},
        {s("staSex"), s("性别"), {}, true, false, 50},
        {s("staDepartment"), s("部门")},
        {s("staInDate"), s("入职"), QString::fromLatin1(kx::DateDisplayFormat)},
        {s("staDimissionDate"), s("离职"), QString::fromLatin1(kx::DateDisplayFormat)},
    };
    c.columns += contactGridColumns(s("sta"));
    // The list type is spelled out so that += appends four columns rather than trying to build a
    // single one from the braces.
    c.columns += QList<kx::widgets::GridColumn>{
        {s("staProperty"), s("属性")},
        {s("LeaderCode"), s("直接上级")},
        {s("staRemarks"), s("备注")},
        {s("staPhotoAddress"), s("图片地址")},
    };
    c.maskedColumns = contactColumns(s("sta"));
    return c;
}

TStaffFileForm1::TStaffFileForm1(QWidget* parent)
    : TRecordWindow(staffConfig(), parent), ui(std::make_unique<Ui::TStaffFileForm1>())
{
    // Creates the widgets; standardControls() copies their pointers, so it must come after this.
    ui->setupUi(this);
    RecordControls c = standardControls(*ui);
    c.property = ui->DBComboBox2;
    c.picker = ui->RzButtonEdit1;
    bind(c);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TStaffFileForm1::~TStaffFileForm1() = default;

// Parameters are bound in the order of the question marks. Staff without an account match no row,
// so nothing is updated.
void TStaffFileForm1::afterPost(const kx::db::RowEditor& row)
{
    // Best effort: the account keeps its old names when this fails.
    kx::ExecCommand(QStringLiteral("StaffFileAfterPost"),
                QStringLiteral("UPDATE Land SET lanSimpleName = ?, lanName = ? WHERE lanBarbarismCode = ?"), false,
                {row.value(QStringLiteral("staNameAbbreviation")), row.value(QStringLiteral("staName")),
                 row.value(QStringLiteral("staID"))});
}
