// A new record's code taken by another program between the window's test
// and its save: the four record files answer as the test does, on both
// database kinds.

#include "MasterDataFixture.h"

#include "masterdata/CustomerFileForm1.h"
#include "masterdata/ProductFileForm1.h"
#include "masterdata/StaffFileForm1.h"
#include "masterdata/SupplierFileForm1.h"
#include "widgets/PickerBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <utility>
#include <vector>

namespace kx::test {
namespace {

using masterdata::RecordMode;
using masterdata::TRecordWindow;

const QString AskSave = QStringLiteral("确认保存数据吗?");

class CodeRaceTest : public RecordWindowTest {
protected:
    // A box's text, a line edit or a drop-down.
    QString boxText(const QString& box)
    {
        if (auto* edit = window_->findChild<QLineEdit*>(box))
            return edit->text();
        return child<QComboBox>(*window_, box.toLatin1().constData())->currentText();
    }
    void fill(const QString& box, const QString& text)
    {
        if (window_->findChild<QLineEdit*>(box))
            type(box.toLatin1().constData(), text);
        else
            child<QComboBox>(*window_, box.toLatin1().constData())->setEditText(text);
    }
};

// The window's only question between its code test and the insert is the
// duplicate-name warning: the other program inserts the code while it is
// shown. The insert is refused, the code test's message appears, and the
// window keeps the new record with everything typed; a free code saves it.
TEST_P(CodeRaceTest, CodeTakenWhileSavingShowsTheCodeTestsMessageAndKeepsTheRecord)
{
    addStaff(QStringLiteral("A"), QStringLiteral("甲"));
    using Boxes = std::vector<std::pair<QString, QString>>; // box, text
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TRecordWindow>()> make;
        const char* existing; // a row the new one repeats, so the duplicate warning asks again
        Boxes boxes;
        QString pickerCode; // empty = no picker box
    };
    const std::vector<Case> cases{
        {"staff", [] { return std::make_unique<TStaffFileForm1>(); },
         "INSERT INTO StaffFile (staID, staName) VALUES ('S0', '张三')",
         {{"DBEdit2", "张三"}, {"DBEdit3", "张三"}, {"DBComboBox1", "女"}, {"DBEdit9", "12345"}, {"DBEdit11", "备注"}},
         QStringLiteral("00000000")},
        {"customer", [] { return std::make_unique<TCustomerFileForm1>(); },
         "INSERT INTO CustomerFile (cusID, cusName) VALUES ('C0', '李四')",
         {{"DBEdit2", "李四"}, {"DBEdit3", "李四"}, {"DBComboBox1", "男"}, {"DBEdit11", "123"}, {"DBEdit5", "浙江"}},
         QStringLiteral("A")},
        {"product", [] { return std::make_unique<TProductFileForm1>(); },
         "INSERT INTO ProductFile (proID, proBrand, proName, proSize) VALUES ('P0', '牌', '杯', '大')",
         {{"DBEdit2", "牌"}, {"DBEdit3", "杯"}, {"DBEdit4", "杯"}, {"DBEdit5", "大"}, {"DBEdit8", "备注"}},
         {}},
        {"supplier", [] { return std::make_unique<TSupplierFileForm1>(); },
         "INSERT INTO SupplierFile (supID, supName, supCompany) VALUES ('G0', 'G0', '某公司')",
         {{"DBEdit2", "王五"}, {"DBEdit3", "王五"}, {"DBComboBox1", "男"}, {"DBEdit4", "某公司"}, {"DBEdit7", "123"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(QString::fromUtf8(c.existing));
        window_ = c.make();
        window_->show();
        settle();
        const masterdata::RecordWindowConfig& config = window_->config();
        const QString code = QStringLiteral("X1");

        click("RzButton4");
        child<QLineEdit>(*window_, "RzEdit3")->setText(code);
        for (const auto& [box, text] : c.boxes)
            fill(box, text);
        if (!c.pickerCode.isEmpty())
            child<widgets::PickerBox>(*window_, "RzButtonEdit1")->setCode(c.pickerCode);

        dialogs_->clear();
        dialogs_->answer(true);
        dialogs_->answer(true, [&] {
            conn().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(config.table, config.codeColumn), {code});
        });
        click("RzButton6");
        EXPECT_TRUE(dialogs_->scriptDone());
        EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, config.duplicateMessage, AskSave, config.codeExistsMessage}));
        EXPECT_EQ(window_->mode(), RecordMode::Insert);
        EXPECT_EQ(child<QLineEdit>(*window_, "RzEdit3")->text(), code);
        for (const auto& [box, text] : c.boxes)
            EXPECT_EQ(boxText(box), text) << box.toStdString();
        if (!c.pickerCode.isEmpty()) {
            EXPECT_EQ(child<widgets::PickerBox>(*window_, "RzButtonEdit1")->code(), c.pickerCode);
        }
        const QString rowsWithCode = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(config.table, config.codeColumn);
        EXPECT_EQ(count(rowsWithCode, {code}), 1) << "only the other program's row";

        // Saving again: now the code test itself finds the code, with the same words.
        dialogs_->clear();
        dialogs_->answer(true);
        click("RzButton6");
        EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, config.codeExistsMessage}));
        EXPECT_EQ(window_->mode(), RecordMode::Insert);

        // Another code saves the record as typed.
        const QString other = QStringLiteral("X2");
        child<QLineEdit>(*window_, "RzEdit3")->setText(other);
        dialogs_->clear();
        dialogs_->answer(true);
        dialogs_->answer(true);
        click("RzButton6");
        EXPECT_EQ(dialogs_->texts(), (QStringList{AskSave, config.duplicateMessage, AskSave}));
        EXPECT_EQ(window_->mode(), RecordMode::Browse);
        EXPECT_EQ(count(rowsWithCode, {other}), 1);
        for (const masterdata::RecordField& field : config.fields) {
            for (const auto& [box, text] : c.boxes) {
                if (field.box != box)
                    continue;
                const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(field.column, config.table, config.codeColumn);
                EXPECT_EQ(db::value::toText(conn().scalar(sql, {other})), text) << field.column.toStdString();
            }
        }
        window_.reset();
    }
}

KX_INSTANTIATE_BOTH_KINDS(CodeRaceTest);

} // namespace
} // namespace kx::test
