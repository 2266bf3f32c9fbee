/*
 * Describes the supplier record window as data and leaves its running to the shared base class.
 * supplierConfig() names the table, columns, input boxes, messages and grid columns; the
 * constructor hands that to TRecordWindow, then builds the form's widgets and binds them. Columns
 * and boxes are tied together by plain strings, so the compiler does not notice a name that no
 * longer matches.
 */
#include "masterdata/SupplierFileForm1.h"

#include "ui_SupplierFileForm1.h"

using namespace kx::masterdata;

kx::masterdata::RecordWindowConfig TSupplierFileForm1::supplierConfig()
{
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    RecordWindowConfig c;
    c.table = s("SupplierFile");
    c.codeColumn = s("supID");
    c.photoColumn = s("supPhotoAddress");
    c.linkName = s("CRM_SUPPLIERFILE");
    c.searchColumn = s("supNameAbbreviation");
    // One column serves the filter and the drop-down; the filter's empty
    // entry means "every supplier", not "those without a property".
    c.filterColumn = s("supProperty");
    c.emptyFilterIsNull = false;
    c.propertyColumn = s("supProperty");
    c.fields = {
        {s("supName"), s("DBEdit2"), FieldKind::Text, FieldRole::Required},
        {s("supNameAbbreviation"), s("DBEdit3"), FieldKind::Text, FieldRole::Required},
        {s("supSex"), s("DBComboBox1"), FieldKind::Choice, FieldRole::Required},
        {s("supCompany"), s("DBEdit4")},
        {s("supProperty"), s("DBComboBox2"), FieldKind::Choice},
        {s("supRemarks"), s("DBEdit9")},
    };
    c.fields += contactFields(s("sup"), 5);
    // supID has no entry of its own in c.fields; the other three are the fields marked Required
    // there.
    c.requiredOrder = {s("supID"), s("supNameAbbreviation"), s("supName"), s("supSex")};
    c.requiredMessage = s("请输入必填项目(天蓝色背景区域+银色背景区域四选一)");
    c.codeExistsMessage = s("该供方代码已经存在,请重新输入代码!");
    c.duplicateColumns = {s("supCompany")};
    c.duplicateMessage = s("此供方名称已存在!");
    // Each entry pairs a table and its supplier column with the message that forbids the deletion.
    c.referenceChecks = {
        {s("SalesOrderDetails"), s("sod_supID"), s("销售订单明细中,有货物来源于该供应商,禁止删除!")},
        {s("PurchaseOrder"), s("pur_supID"), s("采购订单中,有货物来源于该供应商,禁止删除!")}};
    c.rightPrefix = s("B4");
    c.columns = {
        idGridColumn(),
        {s("supID"), s("供方代码")},
        {s("supName"), s("联系人")},
        {s("supSex"), s("性别"), {}, true, false, 50},
        {s("supNameAbbreviation"), s("简称")},
        {s("supCompany"), s("供方别名")},
    };
    c.columns += contactGridColumns(s("sup"));
    c.columns += QList<kx::widgets::GridColumn>{
        {s("supProperty"), s("供方属性")},
        {s("supRemarks"), s("备注")},
        {s("supPhotoAddress"), s("图片地址")},
    };
    // Takes the same "sup" prefix as contactFields() and contactGridColumns() above; the three
    // must stay in step.
    c.maskedColumns = contactColumns(s("sup"));
    return c;
}

TSupplierFileForm1::TSupplierFileForm1(QWidget* parent)
    : TRecordWindow(supplierConfig(), parent), ui(std::make_unique<Ui::TSupplierFileForm1>())
{
    // Has to come first: it creates the widgets whose pointers are collected below.
    ui->setupUi(this);
    RecordControls c = standardControls(*ui);
    c.property = ui->DBComboBox2;
    bind(c);
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
TSupplierFileForm1::~TSupplierFileForm1() = default;
