/*
 * Describes the customer table to the generic record window: which column goes into which box,
 * what must be filled in, what blocks a delete and what the grid shows. The description is handed
 * to the base class on construction, and bind then connects it to the real controls once setupUi
 * has created them.
 */
#include "masterdata/CustomerFileForm1.h"

#include "ui_CustomerFileForm1.h"

using namespace kx::masterdata;

// Runs while the base class is being constructed, before ui exists. It is therefore static,
// touches no member and names the boxes by text instead of by pointer.
kx::masterdata::RecordWindowConfig TCustomerFileForm1::customerConfig()
{
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    RecordWindowConfig c;
    c.table = s("CustomerFile");
    c.codeColumn = s("cusID");
    c.photoColumn = s("cusPhotoAddress");
    c.linkName = s("CRM_CUSTOMERFILE");
    c.searchColumn = s("cusNameAbbreviation");
    c.filterColumn = s("cusProvince");
    c.emptyFilterIsNull = true;
    c.propertyColumn = s("cusProperty");
    // The staff member the customer belongs to; cus_staName, LeaderCode and
    // the two chains are copies the data refresh writes, so they are not
    // fields here and are never posted.
    c.pickerColumn = s("cus_staID");
    c.visibility = true;
    c.fields = {
        {s("cusName"), s("DBEdit2"), FieldKind::Text, FieldRole::Required},
        {s("cusNameAbbreviation"), s("DBEdit3"), FieldKind::Text, FieldRole::Required},
        {s("cusSex"), s("DBComboBox1"), FieldKind::Choice, FieldRole::Required},
        {s("cusAnotherName"), s("DBEdit4")},
        {s("cusProvince"), s("DBEdit5")},
        {s("cusCity"), s("DBEdit6")},
        {s("cusCounty"), s("DBEdit7")},
        {s("cusDistrict"), s("DBEdit8")},
        {s("cusUnitName"), s("DBEdit13")},
        {s("cusProperty"), s("DBComboBox2"), FieldKind::Choice},
        {s("cusRemarks"), s("DBEdit14")},
    };
    // The list above jumps from DBEdit8 to DBEdit13; the contact fields, numbered from 9, belong
    // in that gap. The prefix "cus" must be the same here, in the contact grid columns and in the
    // masked columns, or the three would name different columns.
    c.fields += contactFields(s("cus"), 9);
    // cusID and cus_staID are required although they are not in the field list; they come in
    // through codeColumn and pickerColumn.
    c.requiredOrder = {s("cusID"), s("cusNameAbbreviation"), s("cusName"), s("cusSex"), s("cus_staID")};
    c.requiredMessage = s("请输入必填项目(天蓝色背景区域+银色背景区域四选一)");
    c.codeExistsMessage = s("该客户代码已经存在,请重新输入代码!");
    c.duplicateColumns = {s("cusName")};
    c.duplicateMessage = s("此姓名的客户已存在!");
    c.referenceChecks = {{s("SalesOrder"), s("sal_cusID"), s("该客户有购买记录,禁止删除!")}};
    c.rightPrefix = s("B2");
    c.columns = {
        idGridColumn(),
        {s("cusID"), s("客户代码")},
        {s("cusName"), s("客户姓名")},
        {s("cusNameAbbreviation"), s("客户简称")},
        {s("cusSex"), s("性别"), {}, true, false, 50},
        {s("cusProvince"), s("省")},
        {s("cusCity"), s("市")},
        {s("cusCounty"), s("县")},
        {s("cusDistrict"), s("区/镇")},
    };
    // Appended in two steps so that the contact columns stand between the district and the
    // property.
    c.columns += contactGridColumns(s("cus"));
    c.columns += QList<kx::widgets::GridColumn>{
        {s("cusProperty"), s("属性")},
        {s("cusUnitName"), s("单位名称")},
        {s("cus_staID"), s("客户隶属")},
        {s("cusRemarks"), s("备注")},
        {s("cusPhotoAddress"), s("图片地址")},
    };
    c.maskedColumns = contactColumns(s("cus"));
    return c;
}

TCustomerFileForm1::TCustomerFileForm1(QWidget* parent)
    : TRecordWindow(customerConfig(), parent), ui(std::make_unique<Ui::TCustomerFileForm1>())
{
    ui->setupUi(this);
    RecordControls c = standardControls(*ui);
    // The property box and the staff picker are set here on top of the standard controls, before
    // bind receives the record.
    c.property = ui->DBComboBox2;
    c.picker = ui->RzButtonEdit1;
    bind(c);
}

TCustomerFileForm1::~TCustomerFileForm1() = default;
