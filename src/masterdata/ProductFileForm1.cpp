/*
 * Describes the product table to the generic record window: the edited columns and their boxes,
 * the required and duplicate tests, the references that block a delete, and the grid. Unlike the
 * customer window it sets no visibility flag and no picker column, and the standard controls are
 * enough for bind.
 */
#include "masterdata/ProductFileForm1.h"

#include "ui_ProductFileForm1.h"

using namespace kx::masterdata;

kx::masterdata::RecordWindowConfig TProductFileForm1::productConfig()
{
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Both price columns of the grid share this format, so retail and cost price are shown alike.
    const QString money = s(",0.00;-,0.00");
    RecordWindowConfig c;
    c.table = s("ProductFile");
    c.codeColumn = s("proID");
    c.photoColumn = s("proPhotoAddress");
    c.linkName = s("CRM_PRODUCTFILE");
    c.searchColumn = s("proNameAbbreviation");
    c.filterColumn = s("proBrand");
    c.emptyFilterIsNull = true;
    // The window edits the first ten columns only; the marketplace columns
    // and the refreshed figures belong to the console and the data refresh.
    c.fields = {
        {s("proBrand"), s("DBEdit2"), FieldKind::Text, FieldRole::Required},
        {s("proName"), s("DBEdit3"), FieldKind::Text, FieldRole::Required},
        {s("proNameAbbreviation"), s("DBEdit4"), FieldKind::Text, FieldRole::Required},
        {s("proSize"), s("DBEdit5"), FieldKind::Text, FieldRole::Required},
        {s("proRetailPrice"), s("DBEdit6"), FieldKind::Money},
        {s("proCosts"), s("DBEdit7"), FieldKind::Money, FieldRole::Plain, s("RzEdit4")},
        {s("proRemarks"), s("DBEdit8")},
    };
    // Holds the product code as well as the four fields marked Required above, in an order of its
    // own. A field made required or optional has to be changed in both places.
    c.requiredOrder = {s("proID"), s("proNameAbbreviation"), s("proSize"), s("proName"), s("proBrand")};
    c.requiredMessage = s("请输入必填项目(天蓝色背景区域)");
    c.codeExistsMessage = s("该产品代码已经存在,请重新输入代码!");
    // The message speaks of brand, name and size in combination, so these columns and that text
    // must change together.
    c.duplicateColumns = {s("proName"), s("proSize"), s("proBrand")};
    c.duplicateMessage = s("此产品〈品牌+名称+规格〉已存在!");
    // Each entry pairs a detail table and its product column with its own message, so the user
    // learns whether a sale or a purchase blocks the delete.
    c.referenceChecks = {{s("SalesOrderDetails"), s("sod_proID"), s("该产品有销售记录,禁止删除!")},
                         {s("PurchaseOrderDetails"), s("pod_proID"), s("该产品有采购记录,禁止删除!")}};
    c.rightPrefix = s("B3");
    c.columns = {
        idGridColumn(),
        {s("proID"), s("产品代码")},
        {s("proBrand"), s("品牌")},
        {s("proName"), s("产品名称")},
        {s("proNameAbbreviation"), s("产品简称")},
        {s("proSize"), s("产品规格")},
        {s("proRetailPrice"), s("零售价"), money},
        {s("proCosts"), s("成本价"), money},
        {s("proRemarks"), s("备注")},
        {s("proPhotoAddress"), s("图片地址")},
    };
    // Must match the column's name in the grid list above. The same column's field entry also
    // names a second control, RzEdit4.
    c.maskedColumns = {s("proCosts")};
    return c;
}

TProductFileForm1::TProductFileForm1(QWidget* parent)
    : TRecordWindow(productConfig(), parent), ui(std::make_unique<Ui::TProductFileForm1>())
{
    ui->setupUi(this);
    bind(standardControls(*ui));
}

TProductFileForm1::~TProductFileForm1() = default;
