// The customer, product and supplier files: where each differs from the
// record window of the staff file, driven through its controls on both
// database kinds.

#include "MasterDataFixture.h"

#include "masterdata/CustomerFileForm1.h"
#include "masterdata/ProductFileForm1.h"
#include "masterdata/StaffFileForm1.h"
#include "masterdata/SupplierFileForm1.h"
#include "widgets/PickerBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kx::test {
namespace {

using masterdata::RecordMode;
using masterdata::TRecordWindow;

const QString AskSave = QStringLiteral("确认保存数据吗?");

enum class File { Customer, Product, Supplier };

const char* nameOf(File file)
{
    switch (file) {
    case File::Customer: return "customer";
    case File::Product: return "product";
    case File::Supplier: return "supplier";
    }
    return "";
}

class MasterFilesTest : public RecordWindowTest {
protected:
    TRecordWindow& open(File file)
    {
        window_.reset();
        switch (file) {
        case File::Customer: window_ = std::make_unique<TCustomerFileForm1>(); break;
        case File::Product: window_ = std::make_unique<TProductFileForm1>(); break;
        case File::Supplier: window_ = std::make_unique<TSupplierFileForm1>(); break;
        }
        window_->show();
        settle();
        return *window_;
    }
    QString boxText(const char* box) { return child<QLineEdit>(*window_, box)->text(); }
    // "添加" with every required box of the open file filled.
    void fillNew(File file, const QString& code, const QString& name)
    {
        click("RzButton4");
        child<QLineEdit>(*window_, "RzEdit3")->setText(code);
        switch (file) {
        case File::Customer:
            type("DBEdit2", name);
            type("DBEdit3", name);
            child<QComboBox>(*window_, "DBComboBox1")->setEditText(QStringLiteral("女"));
            child<widgets::PickerBox>(*window_, "RzButtonEdit1")->setCode(QStringLiteral("A"));
            type("DBEdit11", QStringLiteral("123"));
            break;
        case File::Product:
            type("DBEdit2", QStringLiteral("牌"));
            type("DBEdit3", name);
            type("DBEdit4", name);
            type("DBEdit5", QStringLiteral("大"));
            break;
        case File::Supplier:
            type("DBEdit2", name);
            type("DBEdit3", name);
            child<QComboBox>(*window_, "DBComboBox1")->setEditText(QStringLiteral("男"));
            type("DBEdit7", QStringLiteral("123"));
            break;
        }
    }
    // Saves with OK to every question; the texts shown.
    QStringList saveAnsweringOk()
    {
        dialogs_->clear();
        for (int i = 0; i < 2; ++i)
            dialogs_->answer(true);
        click("RzButton6");
        const QStringList texts = dialogs_->texts();
        while (!dialogs_->scriptDone())
            dialogs_->okCancel({}, {}); // drop the unused answer
        dialogs_->clear();
        return texts;
    }

    void addCustomer(const QString& code, const QVariant& staff, const QVariant& chain, const QVariant& province = {})
    {
        conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cusNameAbbreviation, cusSex, cusQQ, "
                                      "cus_staID, AllLeaderVsSelfCode, cusProvince) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {code, code, code, QStringLiteral("男"), QStringLiteral("1"), staff, chain, province});
    }
    void addProduct(const QString& code, const QString& brand, const QString& name, const QString& size)
    {
        conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proBrand, proName, proNameAbbreviation, proSize) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {code, brand.isEmpty() ? QVariant() : QVariant(brand), name, name, size});
    }
    void addSupplier(const QString& code, const QString& company, const QVariant& property = {})
    {
        conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supNameAbbreviation, supSex, supQQ, "
                                      "supCompany, supProperty) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {code, code, code, QStringLiteral("男"), QStringLiteral("1"), company, property});
    }
    QVariant stored(const QString& table, const QString& codeColumn, const QString& code, const QString& column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, codeColumn), {code});
    }
};

// The four record windows, for what they all do alike.
struct AnyWindow {
    const char* name;
    std::function<std::unique_ptr<TRecordWindow>()> make;
};

const std::vector<AnyWindow>& allWindows()
{
    static const std::vector<AnyWindow> windows{
        {"staff", [] { return std::make_unique<TStaffFileForm1>(); }},
        {"customer", [] { return std::make_unique<TCustomerFileForm1>(); }},
        {"product", [] { return std::make_unique<TProductFileForm1>(); }},
        {"supplier", [] { return std::make_unique<TSupplierFileForm1>(); }},
    };
    return windows;
}

// Customers obey the visibility condition; products and suppliers do not.
// A customer whose chain copy is empty or null (its staff member has no
// codes yet, or it has no staff member at all) is seen by everyone.
TEST_P(MasterFilesTest, VisibilityAppliesToCustomersOnly)
{
    addCustomer(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral(",TOP,A,"));
    addCustomer(QStringLiteral("C2"), QStringLiteral("B"), QStringLiteral(",TOP,B,"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("N"), QStringLiteral(""));
    addCustomer(QStringLiteral("C4"), QVariant(), QVariant());
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    addSupplier(QStringLiteral("G1"), QStringLiteral("公司"));
    struct Case {
        const char* user;
        const char* node;
        File file;
        QStringList codes;
    };
    for (const Case& c : {Case{"a", "A", File::Customer, {"C1", "C3", "C4"}},
                          Case{"b", "B", File::Customer, {"C2", "C3", "C4"}},
                          Case{"z", "Z", File::Customer, {"C3", "C4"}},
                          Case{"z", "Z", File::Product, {"P1"}},
                          Case{"z", "Z", File::Supplier, {"G1"}}}) {
        SCOPED_TRACE(std::string(nameOf(c.file)) + " for " + c.user);
        loginAs(QString::fromLatin1(c.user), QStringLiteral(",B2,"), QString::fromLatin1(c.node));
        open(c.file);
        EXPECT_EQ(listed(), c.codes);
    }
}

// Moving a customer writes cus_staID and nothing of the hierarchy copies:
// they stay as the last data refresh left them.
TEST_P(MasterFilesTest, MovingACustomerChangesItsStaffCodeOnly)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"));
    addStaff(QStringLiteral("B"), QStringLiteral("乙"));
    addCustomer(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral(",TOP,00000000,A,"));
    conn().execute(QStringLiteral("UPDATE CustomerFile SET cus_staName = '甲', LeaderCode = 'TOP', AllLeaderCode = ',TOP,'"));
    const QStringList copies{QStringLiteral("cus_staName"), QStringLiteral("LeaderCode"), QStringLiteral("AllLeaderCode"),
                             QStringLiteral("AllLeaderVsSelfCode")};
    auto copiesNow = [&] {
        QStringList values;
        for (const QString& column : copies)
            values << db::value::toText(stored(QStringLiteral("CustomerFile"), QStringLiteral("cusID"), QStringLiteral("C1"), column));
        return values;
    };
    const QStringList before = copiesNow();
    open(File::Customer);
    auto* staff = child<widgets::PickerBox>(*window_, "RzButtonEdit1");
    EXPECT_EQ(staff->text(), QStringLiteral("甲"));
    click("RzButton3");
    {
        ui::ScopedModalHandler picker(pressInPicker("RzButton2", QStringLiteral("B")));
        staff->button()->click();
    }
    EXPECT_EQ(staff->text(), QStringLiteral("乙"));
    // The picked staff member alone is a change worth saving.
    EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
    EXPECT_EQ(window_->mode(), RecordMode::Browse);
    EXPECT_EQ(db::value::toText(stored(QStringLiteral("CustomerFile"), QStringLiteral("cusID"), QStringLiteral("C1"),
                                       QStringLiteral("cus_staID"))),
              QStringLiteral("B"));
    EXPECT_EQ(copiesNow(), before);
    EXPECT_EQ(staff->text(), QStringLiteral("乙"));

    // A new customer is saved with empty copies, and so is seen by everyone.
    fillNew(File::Customer, QStringLiteral("C2"), QStringLiteral("新客"));
    staff->setCode(QStringLiteral("B"));
    EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomerFile WHERE cusID = 'C2' AND cus_staID = 'B' AND "
                                   "cus_staName IS NULL AND LeaderCode IS NULL AND AllLeaderCode IS NULL AND "
                                   "AllLeaderVsSelfCode IS NULL")),
              1);
}

// The filters' empty entry: rows without a value for province and brand,
// every row for the supplier's property. Customers stay within visibility.
TEST_P(MasterFilesTest, EmptyFilterEntry)
{
    addCustomer(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral(",TOP,A,"), QStringLiteral("浙江"));
    addCustomer(QStringLiteral("C2"), QStringLiteral("A"), QStringLiteral(",TOP,A,"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("N"), QVariant(), QStringLiteral(""));
    addCustomer(QStringLiteral("C4"), QStringLiteral("B"), QStringLiteral(",TOP,B,"));
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    addProduct(QStringLiteral("P2"), QString(), QStringLiteral("乙"), QStringLiteral("大"));
    addSupplier(QStringLiteral("G1"), QStringLiteral("甲"), QStringLiteral("厂家"));
    addSupplier(QStringLiteral("G2"), QStringLiteral("乙"));
    loginAs(QStringLiteral("a"), QString(), QStringLiteral("A"));
    struct Case {
        File file;
        const char* value;
        QStringList chosen; // listed for the value
        QStringList empty;  // listed for the empty entry
    };
    for (const Case& c : {Case{File::Customer, "浙江", {"C1"}, {"C2", "C3"}},
                          Case{File::Product, "牌", {"P1"}, {"P2"}},
                          Case{File::Supplier, "厂家", {"G1"}, {"G1", "G2"}}}) {
        SCOPED_TRACE(nameOf(c.file));
        open(c.file);
        auto* filter = child<QComboBox>(*window_, "RzComboBox1");
        EXPECT_EQ(filter->findText(QString()), 0) << "offered first, as some rows have no value";
        filter->setCurrentText(QString::fromUtf8(c.value));
        EXPECT_EQ(listed(), c.chosen);
        filter->setEditText(QString());
        EXPECT_EQ(listed(), c.empty);
    }
    // The supplier's property drop-down offers the same stored values.
    EXPECT_GE(child<QComboBox>(*window_, "DBComboBox2")->findText(QStringLiteral("厂家")), 0);
}

// Deleting is refused while a reference names the record, each file's
// checks in their order and with the message that says why.
TEST_P(MasterFilesTest, ReferencesForbidDeleting)
{
    addCustomer(QStringLiteral("C1"), QStringLiteral("A"), QVariant());
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    addSupplier(QStringLiteral("G1"), QStringLiteral("甲"));
    struct Case {
        File file;
        const char* code;
        const char* reference; // one statement that makes the reference
        const char* message;
    };
    for (const Case& c : {
             Case{File::Customer, "C1", "INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('S1', 'C1')", "该客户有购买记录,禁止删除!"},
             Case{File::Product, "P1", "INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID) VALUES ('R1', 'P1')",
                  "该产品有采购记录,禁止删除!"},
             // With both kinds of reference the sales check speaks first.
             Case{File::Product, "P1", "INSERT INTO SalesOrderDetails (sod_salID, sod_proID) VALUES ('S1', 'P1')",
                  "该产品有销售记录,禁止删除!"},
             Case{File::Supplier, "G1", "INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('R1', 'G1')",
                  "采购订单中,有货物来源于该供应商,禁止删除!"},
             Case{File::Supplier, "G1", "INSERT INTO SalesOrderDetails (sod_salID, sod_supID) VALUES ('S2', 'G1')",
                  "销售订单明细中,有货物来源于该供应商,禁止删除!"},
         }) {
        SCOPED_TRACE(std::string(nameOf(c.file)) + " " + c.message);
        conn().execute(QString::fromUtf8(c.reference));
        open(c.file);
        select(QString::fromLatin1(c.code));
        dialogs_->clear();
        click("RzButton5");
        EXPECT_EQ(dialogs_->texts(), QStringList{QLatin1Char(' ') + QString::fromUtf8(c.message) + QLatin1Char(' ')});
        EXPECT_EQ(listed().size(), 1);
    }
}

// Without references the record goes with its own attachments only, never
// those of another file's record that has the same code.
TEST_P(MasterFilesTest, DeleteRemovesOnlyTheFilesOwnAttachments)
{
    struct Case {
        File file;
        const char* link;
    };
    addCustomer(QStringLiteral("X1"), QStringLiteral("A"), QVariant());
    addProduct(QStringLiteral("X1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    addSupplier(QStringLiteral("X1"), QStringLiteral("甲"));
    conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode, bIsPhoto) VALUES ('CRM_STAFFFILE', 'X1', '1'), "
                                  "('CRM_CUSTOMERFILE', 'X1', '1'), ('CRM_PRODUCTFILE', 'X1', '1'), ('CRM_SUPPLIERFILE', 'X1', '1')"));
    qint64 left = count(QStringLiteral("SELECT COUNT(*) FROM crm_blob")); // the reserved template row too
    for (const Case& c : {Case{File::Supplier, "CRM_SUPPLIERFILE"}, Case{File::Product, "CRM_PRODUCTFILE"},
                          Case{File::Customer, "CRM_CUSTOMERFILE"}}) {
        SCOPED_TRACE(nameOf(c.file));
        open(c.file);
        dialogs_->clear();
        dialogs_->answer(true);
        click("RzButton5");
        EXPECT_EQ(dialogs_->texts(), (QStringList{QStringLiteral("确认删除记录吗?"), QStringLiteral("删除记录成功!")}));
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob WHERE bLinkTableName = ?"), {QString::fromLatin1(c.link)}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_blob")), --left);
    }
}

// The duplicate warning compares the file's own columns: product brand +
// name + specification, the supplier's other name, the customer's name.
TEST_P(MasterFilesTest, DuplicateWarningComparesTheFilesColumns)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"));
    addCustomer(QStringLiteral("C1"), QStringLiteral("A"), QVariant());
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("杯"), QStringLiteral("大"));
    addSupplier(QStringLiteral("G1"), QStringLiteral("某公司"));
    // An older row whose other name is an empty text, not null.
    conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supCompany) VALUES ('G2', 'G2', '')"));
    const QString productTwice = QStringLiteral("此产品〈品牌+名称+规格〉已存在!");
    using Typed = std::vector<std::pair<const char*, const char*>>; // box, text after fillNew
    struct Case {
        const char* name;
        File file;
        Typed typed;
        QString warning; // empty = saved without one
    };
    const std::vector<Case> cases{
        {"same brand and name, other size", File::Product, {{"DBEdit3", "杯"}, {"DBEdit5", "小"}}, {}},
        {"same three values", File::Product, {{"DBEdit3", "杯"}}, productTwice},
        {"same name and size, other brand", File::Product, {{"DBEdit3", "杯"}, {"DBEdit2", "别"}}, {}},
        {"supplier with another's name, own other name", File::Supplier, {{"DBEdit2", "G1"}, {"DBEdit4", "新公司"}}, {}},
        {"supplier with another's other name", File::Supplier, {{"DBEdit4", "某公司"}}, QStringLiteral("此供方名称已存在!")},
        {"supplier without an other name", File::Supplier, {}, {}},
        {"customer with another's name", File::Customer, {{"DBEdit2", "C1"}}, QStringLiteral("此姓名的客户已存在!")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.file);
        const QString code = QStringLiteral("N%1").arg(++n);
        fillNew(c.file, code, code);
        for (const auto& [box, text] : c.typed)
            type(box, QString::fromUtf8(text));
        const QStringList expected = c.warning.isEmpty() ? QStringList{AskSave} : QStringList{AskSave, c.warning, AskSave};
        EXPECT_EQ(saveAnsweringOk(), expected);
        EXPECT_EQ(listed().last(), code) << "saved after OK";
    }
}

// Money boxes show two decimals with separators and store what was typed,
// exactly to four decimals; saving other changes keeps the stored value.
TEST_P(MasterFilesTest, MoneyBoxesShowTwoDecimalsAndStoreFour)
{
    struct Case {
        const char* typed;
        const char* shown;
        std::optional<qint64> raw; // ten-thousandths; none = null
    };
    open(File::Product);
    int n = 0;
    for (const Case& c : {Case{"1234.5678", "1,234.57", 12345678}, Case{"1,000", "1,000.00", 10000000},
                          Case{"-0.005", "-0.01", -50}, Case{"0.0001", "0.00", 1}, Case{"", "", {}}, Case{"-", "", {}}}) {
        SCOPED_TRACE(c.typed);
        const QString code = QStringLiteral("M%1").arg(++n);
        fillNew(File::Product, code, code);
        type("DBEdit6", QString::fromLatin1(c.typed));
        type("DBEdit7", QString::fromLatin1(c.typed));
        EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
        for (const char* column : {"proRetailPrice", "proCosts"}) {
            const QVariant v = stored(QStringLiteral("ProductFile"), QStringLiteral("proID"), code, QString::fromLatin1(column));
            if (!c.raw) {
                EXPECT_TRUE(db::value::isNull(v)) << column;
            } else {
                EXPECT_EQ(db::value::toCurrency(v).raw(), *c.raw) << column;
            }
        }
        EXPECT_EQ(boxText("DBEdit6"), QString::fromLatin1(c.shown));
        EXPECT_EQ(boxText("DBEdit7"), QString::fromLatin1(c.shown));
        if (c.raw) {
            EXPECT_EQ(grid().displayText(grid().currentRow(), 6), QString::fromLatin1(c.shown));
        }
    }

    // Another box changed: the prices, shown with two decimals, keep four.
    select(QStringLiteral("M1"));
    click("RzButton3");
    type("DBEdit8", QStringLiteral("备注"));
    EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
    EXPECT_EQ(db::value::toCurrency(stored(QStringLiteral("ProductFile"), QStringLiteral("proID"), QStringLiteral("M1"),
                                           QStringLiteral("proRetailPrice"))).raw(),
              12345678);
    // Entering the box shows all four decimals to edit.
    click("RzButton3");
    QLineEdit* price = child<QLineEdit>(*window_, "DBEdit6");
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(price, &focus);
    EXPECT_EQ(price->text(), QStringLiteral("1234.5678"));
    dialogs_->answer(true);
    click("RzButton7");
}

// An amount the column cannot hold exactly is refused on "保存", naming the
// box by its label, before anything is asked; nothing is stored and the
// window stays in its mode with the text kept.
TEST_P(MasterFilesTest, AmountThatDoesNotFitIsRefusedNamingTheBox)
{
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    const QString tooLarge = QStringLiteral("金额超出范围,绝对值须小于 100,000,000,000!");
    struct Case {
        const char* code; // a new one is inserted, P1 is edited
        const char* box;
        const char* typed;
        const char* label;
        QString refusal;
    };
    open(File::Product);
    for (const Case& c : {Case{"P2", "DBEdit6", "99999999999999999999.5", "零售价", tooLarge},
                          Case{"P3", "DBEdit7", "1234567890123456789", "成本价", tooLarge},
                          Case{"P1", "DBEdit6", "100,000,000,000", "零售价", tooLarge},
                          Case{"P1", "DBEdit7", "0.12345", "成本价", QStringLiteral("金额最多四位小数!")}}) {
        SCOPED_TRACE(c.typed);
        const QString code = QString::fromLatin1(c.code);
        const bool inserting = code != QStringLiteral("P1");
        if (inserting) {
            fillNew(File::Product, code, code);
        } else {
            select(code);
            click("RzButton3");
        }
        expectSaveRefused(c.box, QString::fromLatin1(c.typed), QString::fromUtf8(c.label) + QStringLiteral(": ") + c.refusal,
                          inserting ? RecordMode::Insert : RecordMode::Edit);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ProductFile WHERE proID = ? AND "
                                       "(proRetailPrice IS NOT NULL OR proCosts IS NOT NULL)"),
                        {code}),
                  0);

        // The largest amount that fits is stored exactly.
        type(c.box, QStringLiteral("99999999999.9999"));
        EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
        EXPECT_EQ(window_->mode(), RecordMode::Browse);
        const QString column = QString::fromLatin1(c.box) == QStringLiteral("DBEdit6") ? QStringLiteral("proRetailPrice")
                                                                                      : QStringLiteral("proCosts");
        EXPECT_EQ(db::value::toCurrency(stored(QStringLiteral("ProductFile"), QStringLiteral("proID"), code, column)).raw(),
                  999'999'999'999'999);
        conn().execute(QStringLiteral("UPDATE ProductFile SET proRetailPrice = NULL, proCosts = NULL"));
        open(File::Product);
    }
}

// Each file's rights (B2x, B3x, B4x) and its masked values: the product
// file hides the cost price behind "显/隐成本价".
TEST_P(MasterFilesTest, RightsAndMasks)
{
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    struct Case {
        File file;
        const char* rights;
        QStringList visible;
        QStringList hidden;
        const char* maskText;
        const char* maskedColumn;
    };
    for (const Case& c : {Case{File::Customer, ",B2A,B2E,B1B,", {"RzButton3", "RzButton9", "RzCheckBox2"}, {"RzButton4", "RzButton5", "RzButton2"}, "显/隐联系方式", "cusQQ"},
                          Case{File::Product, ",B3B,B3C,B3E,", {"RzButton4", "RzButton5", "RzCheckBox2"}, {"RzButton3", "RzButton11", "RzButton2"}, "显/隐成本价", "proCosts"},
                          Case{File::Supplier, ",B4D,B2E,", {"RzButton2"}, {"RzButton3", "RzButton4", "RzButton5", "RzCheckBox2"}, "显/隐联系方式", "supEmail"}}) {
        SCOPED_TRACE(nameOf(c.file));
        loginAs(QStringLiteral("someone"), QString::fromLatin1(c.rights), QStringLiteral("00000000"));
        open(c.file);
        for (const QString& name : c.visible)
            EXPECT_TRUE(child<QWidget>(*window_, name.toLatin1().constData())->isVisible()) << name.toStdString();
        for (const QString& name : c.hidden)
            EXPECT_FALSE(child<QWidget>(*window_, name.toLatin1().constData())->isVisible()) << name.toStdString();
        auto* mask = child<QCheckBox>(*window_, "RzCheckBox2");
        EXPECT_EQ(mask->text(), QString::fromUtf8(c.maskText));
        const int column = columnIndex(grid(), QString::fromLatin1(c.maskedColumn));
        EXPECT_TRUE(grid().isColumnHidden(column));
        mask->setChecked(true);
        EXPECT_FALSE(grid().isColumnHidden(column));
    }
    // The product's cost box lies under its "***" box until shown.
    open(File::Product);
    EXPECT_EQ(boxText("RzEdit4"), QStringLiteral("***"));
    EXPECT_TRUE(child<QLineEdit>(*window_, "RzEdit4")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(*window_, "DBEdit7")->isVisible());
}

// The required boxes and their messages: products need all five sky-blue
// boxes and no contact; suppliers one of their four contacts.
TEST_P(MasterFilesTest, RequiredBoxes)
{
    struct Case {
        File file;
        const char* blank; // box emptied after fillNew
        const char* message;
    };
    for (const Case& c : {Case{File::Product, "DBEdit5", "请输入必填项目(天蓝色背景区域)"},
                          Case{File::Product, "DBEdit2", "请输入必填项目(天蓝色背景区域)"},
                          Case{File::Supplier, "DBEdit7", "请输入必填项目(天蓝色背景区域+银色背景区域四选一)"},
                          Case{File::Customer, "DBEdit3", "请输入必填项目(天蓝色背景区域+银色背景区域四选一)"}}) {
        SCOPED_TRACE(std::string(nameOf(c.file)) + " " + c.blank);
        open(c.file);
        fillNew(c.file, QStringLiteral("R1"), QStringLiteral("名"));
        type(c.blank, QString());
        EXPECT_EQ(saveAnsweringOk(), (QStringList{AskSave, QString::fromUtf8(c.message)}));
        EXPECT_EQ(window_->mode(), RecordMode::Insert);
    }
    // A new product with every sky-blue box but no price is saved.
    open(File::Product);
    fillNew(File::Product, QStringLiteral("R1"), QStringLiteral("名"));
    EXPECT_EQ(saveAnsweringOk(), QStringList{AskSave});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("R1")});
}

// Closing a window while a record is typed asks the question of "放弃"
// first, however it is closed: Cancel keeps the window and everything typed,
// OK throws the record away and closes.
TEST_P(MasterFilesTest, ClosingWhileEditingAsksAsCancelDoes)
{
    const QString askCancel = QStringLiteral("放弃保存数据吗?");
    struct Way {
        const char* name;
        std::function<void(TRecordWindow&)> close;
    };
    const std::vector<Way> ways{
        {"退出", [](TRecordWindow& w) { clickIn(w, "RzButton8"); }},
        {"close button", [](TRecordWindow& w) { w.close(); }},
        {"Esc", [](TRecordWindow& w) { QTest::keyClick(child<QLineEdit>(w, "DBEdit2"), Qt::Key_Escape); }},
    };
    for (const AnyWindow& any : allWindows()) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(any.name) + " by " + way.name);
            window_ = any.make();
            window_->show();
            settle();
            click("RzButton4");
            child<QLineEdit>(*window_, "RzEdit3")->setText(QStringLiteral("NEW"));
            type("DBEdit2", QStringLiteral("typed"));
            dialogs_->clear();
            dialogs_->answer(false);
            way.close(*window_);
            ASSERT_EQ(dialogs_->texts(), QStringList{askCancel});
            EXPECT_EQ(dialogs_->last().caption, QStringLiteral("确认框"));
            EXPECT_TRUE(window_->isVisible());
            EXPECT_EQ(window_->mode(), RecordMode::Insert);
            EXPECT_EQ(boxText("DBEdit2"), QStringLiteral("typed"));
            EXPECT_EQ(boxText("RzEdit3"), QStringLiteral("NEW"));

            dialogs_->answer(true);
            way.close(*window_);
            EXPECT_EQ(dialogs_->texts(), (QStringList{askCancel, askCancel}));
            EXPECT_FALSE(window_->isVisible());
            EXPECT_EQ(window_->mode(), RecordMode::Browse);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'NEW'")
                                .arg(window_->config().table, window_->config().codeColumn)),
                      0);
        }
    }

    // Editing a record: a typed change asks; untouched, the window just closes.
    addProduct(QStringLiteral("P1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    open(File::Product);
    click("RzButton3");
    type("DBEdit8", QStringLiteral("备注"));
    dialogs_->clear();
    dialogs_->answer(false);
    click("RzButton8");
    EXPECT_EQ(dialogs_->texts(), QStringList{askCancel});
    EXPECT_EQ(window_->mode(), RecordMode::Edit);
    EXPECT_EQ(boxText("DBEdit8"), QStringLiteral("备注"));
    dialogs_->answer(true);
    click("RzButton7"); // 放弃
    click("RzButton3");
    dialogs_->clear();
    click("RzButton8");
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->mode(), RecordMode::Browse);
    EXPECT_TRUE(db::value::isNull(stored(QStringLiteral("ProductFile"), QStringLiteral("proID"), QStringLiteral("P1"),
                                         QStringLiteral("proRemarks"))));
}

// Enter in the search box searches and in the filter box does nothing more;
// neither presses a button (the picture buttons open a file dialog).
TEST_P(MasterFilesTest, EnterInSearchOrFilterBoxPressesNoButton)
{
    addStaff(QStringLiteral("X1"), QStringLiteral("甲"));
    addCustomer(QStringLiteral("X1"), QStringLiteral("X1"), QVariant());
    addProduct(QStringLiteral("X1"), QStringLiteral("牌"), QStringLiteral("甲"), QStringLiteral("大"));
    addSupplier(QStringLiteral("X1"), QStringLiteral("甲"));
    for (const AnyWindow& any : allWindows()) {
        SCOPED_TRACE(any.name);
        window_ = any.make();
        window_->show();
        settle();
        ASSERT_EQ(listed(), QStringList{QStringLiteral("X1")});
        for (QPushButton* button : window_->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
        dialogs_->clear();
        dialogs_->answerFile(QString()); // a pressed picture button would take it

        auto* search = child<QLineEdit>(*window_, "RzEdit1");
        search->setFocus();
        search->setText(QStringLiteral("zzz"));
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_TRUE(listed().isEmpty()) << "searched";
        search->setText(QString());
        QTest::keyClick(search, Qt::Key_Enter);
        EXPECT_EQ(listed(), QStringList{QStringLiteral("X1")});

        QLineEdit* filter = child<QComboBox>(*window_, "RzComboBox1")->lineEdit();
        ASSERT_NE(filter, nullptr);
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Return);

        EXPECT_TRUE(dialogs_->shown().empty());
        EXPECT_FALSE(dialogs_->scriptDone()) << "no file dialog was opened";
        EXPECT_FALSE(window_->picturePending());
        dialogs_->openFile(QString(), QString(), QString()); // use up the scripted file name
    }
}

KX_INSTANTIATE_BOTH_KINDS(MasterFilesTest);

} // namespace
} // namespace kx::test
