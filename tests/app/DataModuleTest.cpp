// The data module's services: reference check, grid export, reconnecting.

#include "data/Crypt.h"
#include "data/DataModule1.h"
#include "data/IniFile.h"
#include "data/GridExport.h"
#include "data/Session.h"
#include "db/DbError.h"
#include "fakes/ScriptedDialogs.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"

#include <QDialog>
#include <QFile>

using namespace kx;

namespace {

// A data module over a fresh database of either kind; the settings file
// points at it, so creating the module connects.
class DataModuleTest : public test::ProgramDbTest {
protected:
    test::FreshDatabase::Content content() const override { return test::FreshDatabase::Content::Schema; }
    void SetUp() override
    {
        // The base fixture goes first because session() and database() are used right after it.
        // The settings must be on disk before the constructor runs, since the module connects
        // while it is being built.
        ProgramDbTest::SetUp();
        test::writeDatabaseSettings(session().settingsPath, database());
        module_ = std::make_unique<TDataModule1>();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // connection without checking it again.
        ASSERT_TRUE(module_->ADOConnection1.isOpen());
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the module would outlive the base TearDown and still
        // hold its connection at that point.
        module_.reset();
        ProgramDbTest::TearDown();
    }

    // As a member this is in place before SetUp creates the module, and being declared before
    // module_ it is also destroyed after it.
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
};

TEST_P(DataModuleTest, CreationSetsTheSessionValues)
{
    EXPECT_EQ(session().autoLockSeconds, 60);
    EXPECT_EQ(session().editColour, 0xABCDEFu);
    // Comparing the year alone keeps a run that crosses midnight from failing, except at New Year.
    EXPECT_EQ(session().today.date().year(), QDate::currentDate().year());
    EXPECT_EQ(session().isEmbedded(), kind() == db::Kind::Embedded);
}

TEST_P(DataModuleTest, IsDelBlocksOnlyWhenReferenced)
{
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('O1', 'C1')"));
    struct Case {
        const char* value;
        bool blocked;
        bool message;
    };
    // C1 is referenced by the order above and C2 is not. The third value holds quotes: pasted into
    // the statement it would make the condition true for the existing order and block. Expecting
    // false shows that it is compared as one plain string, which no row contains.
    for (const Case c : {Case{"C1", true, true}, Case{"C2", false, false}, Case{"C1' OR '1'='1", false, false}}) {
        SCOPED_TRACE(c.value);
        // The recorder is shared by the three cases, so it is emptied to let the count below cover
        // a single call.
        dialogs_->clear();
        EXPECT_EQ(module_->IsDel(QStringLiteral("SalesOrder"), QStringLiteral("sal_cusID"), QString::fromUtf8(c.value),
                                 QStringLiteral("该客户已有销售订单,不能删除")),
                  c.blocked);
        ASSERT_EQ(dialogs_->shown().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
            // The box shows the caller's message with one space added on each side.
            EXPECT_EQ(dialogs_->last().text, QStringLiteral(" 该客户已有销售订单,不能删除 "));
        }
    }
    // Only names of the shop schema become part of the statement.
    EXPECT_THROW(module_->IsDel(QStringLiteral("SalesOrder; DROP TABLE Land"), QStringLiteral("salID"), 1, QString()), db::DbError);
    // The column name is checked as well as the table name; here the table is valid, so the column
    // alone must cause the exception.
    EXPECT_THROW(module_->IsDel(QStringLiteral("SalesOrder"), QStringLiteral("1=1 OR salID"), 1, QString()), db::DbError);
}

TEST_P(DataModuleTest, SaveGridDataToFileWritesTheChosenFormat)
{
    widgets::DataGrid grid;
    grid.setColumns({{QStringLiteral("staID"), QStringLiteral("员工代码")}, {QStringLiteral("staName"), QStringLiteral("员工姓名")}});
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staName) VALUES ('S1', '张三')"));
    grid.setResultSet(conn().query(QStringLiteral("SELECT staID, staName FROM StaffFile")));

    // Cancelled: nothing written, nothing said.
    dialogs_->answerFile(QString());
    module_->SaveGridDataToFile(grid.exportTable(), 1);
    // The file dialog itself is recorded, so one entry means that no message followed the cancel.
    ASSERT_EQ(dialogs_->shown().size(), 1u);
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("保存数据到txt文件"));

    // "report.old" is cut at its first dot.
    dialogs_->answerFile(programDir_.file(QStringLiteral("report.old")));
    module_->SaveGridDataToFile(grid.exportTable(), 0);
    // The record is not cleared between exports: entry 0 is the cancelled file dialog, entry 1
    // this file dialog, and the last one the success message.
    EXPECT_EQ(dialogs_->shown()[1].caption, QStringLiteral("保存数据到Excel文件"));
    EXPECT_EQ(dialogs_->shown()[1].text, QStringLiteral("Microsoft Excel File (*.xlsx)|*.xlsx"));
    EXPECT_EQ(dialogs_->last().text, QStringLiteral("数据导出成功!"));
    EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
    QFile xlsx(programDir_.file(QStringLiteral("report.xlsx")));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(2) == "PK") << "a real workbook is a zip archive";

    dialogs_->answerFile(programDir_.file(QStringLiteral("staff")));
    module_->SaveGridDataToFile(grid.exportTable(), 1);
    QFile text(programDir_.file(QStringLiteral("staff.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The test looks for one tab-separated row and leaves headings and line ends unchecked.
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QStringLiteral("S1\t张三")));
}

// Staff rows made as they are read, the way a paged list hands them over;
// can fail at one row like a lost connection.
class StaffRows final : public ExportRows {
public:
    // A failAt of -1 equals no row index, so such a source never throws.
    StaffRows(qint64 count, qint64 failAt) : count_(count), failAt_(failAt) {}
    static QList<ExportColumn> columns() { return {{QStringLiteral("员工代码"), {}}, {QStringLiteral("员工姓名"), {}}}; }
    qint64 rowCount() override { return count_; }
    QVariantList row(qint64 index) override
    {
        if (index == failAt_)
            throw db::DbError(QStringLiteral("与数据库的连接已断开"));
        // Values are computed from the index and nothing is stored, so a source of more than a
        // million rows costs no memory.
        return {QStringLiteral("S%1").arg(index), QStringLiteral("员工%1").arg(index)};
    }

private:
    qint64 count_;
    qint64 failAt_;
};

TEST_P(DataModuleTest, SaveGridDataToFileShowsProgressAndReportsTheOutcome)
{
    const QString tooMany = QStringLiteral("数据行数超过Excel文件的上限(1048575行),请改用其他格式导出或缩小查询范围!");
    struct Case {
        const char* name;
        int format;
        qint64 rows;
        qint64 cancelAt; // -1: not cancelled
        qint64 failAt;   // -1: the source does not fail
        QString error;   // the error box's text; empty: none
        qint64 lastShown; // the progress window's last value
    };
    // Progress comes in steps, not per row. A cancel set for 300 takes effect at the first value
    // past it, 512, and a source failing at row 600 has also last shown 512. The -1 of the
    // oversized workbook is never compared, because that case leaves the loop body early.
    const Case cases[] = {
        {"written", 1, 1000, -1, -1, {}, 1000},
        {"workbook written", 0, 1000, -1, -1, {}, 1000},
        {"cancelled", 0, 1000, 300, -1, {}, 512},
        {"too many rows for a workbook", 0, ExcelMaxDataRows + 1, -1, -1, tooMany, -1},
        {"the source fails", 2, 1000, -1, 600, QStringLiteral("与数据库的连接已断开"), 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedScriptedDialogs dialogs;
        // The pointer difference is the case's index, giving export0 to export4, so a file from
        // one case cannot affect another's existence check. It needs c to be a reference into the
        // array; a copy would break it.
        const QString file = programDir_.file(QStringLiteral("export%1").arg(&c - cases));
        const QString path = exportFileName(file, c.format);
        dialogs->answerFile(file);
        if (c.cancelAt >= 0)
            dialogs->cancelProgressAt(c.cancelAt);
        StaffRows rows(c.rows, c.failAt);
        module_->SaveGridDataToFile(StaffRows::columns(), rows, c.format);
        EXPECT_TRUE(dialogs->scriptDone());

        const bool written = c.cancelAt < 0 && c.error.isEmpty();
        // A cancelled or failed export must leave no partial file under the final name, even after
        // hundreds of rows were read.
        EXPECT_EQ(QFile::exists(path), written);
        if (written) {
            // Two entries are the file dialog and the closing message.
            ASSERT_EQ(dialogs->shown().size(), 2u);
            EXPECT_EQ(dialogs->last().kind, ui::ScriptedDialogs::Kind::Information);
            EXPECT_EQ(dialogs->last().caption, QStringLiteral("提示框"));
            EXPECT_EQ(dialogs->last().text, QStringLiteral("数据导出成功!"));
        } else if (!c.error.isEmpty()) {
            ASSERT_EQ(dialogs->shown().size(), 2u);
            EXPECT_EQ(dialogs->last().kind, ui::ScriptedDialogs::Kind::Error);
            EXPECT_EQ(dialogs->last().caption, ui::Dialogs::applicationTitle());
            EXPECT_EQ(dialogs->last().text, c.error);
        } else {
            EXPECT_EQ(dialogs->shown().size(), 1u) << "a cancel needs no message";
        }

        // A workbook refused for its size shows no progress; every other
        // export shows one, counting rows, closed before any message.
        if (c.error == tooMany) {
            EXPECT_TRUE(dialogs->progresses().empty());
            continue;
        }
        // This must be fatal, as the next line indexes the first element.
        ASSERT_EQ(dialogs->progresses().size(), 1u);
        const ui::ScriptedDialogs::ShownProgress& progress = dialogs->progresses()[0];
        EXPECT_EQ(progress.caption, exportFormat(c.format).title);
        EXPECT_EQ(progress.text, QStringLiteral("正在导出数据..."));
        EXPECT_EQ(progress.maximum, c.rows);
        ASSERT_FALSE(progress.values.empty());
        EXPECT_EQ(progress.values.front(), 0);
        // A finished export must end on 1000, which is not on the steps that lead to 512, so a
        // final report after the last row is expected.
        EXPECT_EQ(progress.values.back(), c.lastShown);
        // A failing source closes the window too, but must not count as cancelled.
        EXPECT_EQ(progress.cancelled, c.cancelAt >= 0);
        EXPECT_TRUE(progress.closed);
    }
}

// Each TEST_P above runs once per database kind; the test below is a plain TEST because it
// concerns the embedded file alone.
KX_INSTANTIATE_BOTH_KINDS(DataModuleTest);

TEST(DataModuleReConnect, ReopensTheEmbeddedFileOrStaysClosed)
{
    test::TempDir dir;
    ui::ScopedScriptedDialogs dialogs;
    // A modal window opened during the test is rejected at once instead of waiting for input.
    ui::ScopedModalHandler noDialog([](QWidget&) { return int(QDialog::Rejected); });
    session().AppDir = dir.path() + QLatin1Char('/');
    session().settingsPath = dir.file(QStringLiteral("Kaixun.INI"));
    test::FreshDatabase fresh(db::Kind::Embedded, test::FreshDatabase::Content::Schema, QStringLiteral("pw"));
    // The copy's result is not checked here; if it failed, the assertion that the module is open
    // would show it.
    QFile::copy(fresh.params().file, dir.file(QStringLiteral("k.db")));
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("DataType"), QStringLiteral("ACCESS"));
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("DbName"), QStringLiteral("k.db"));
    // The settings hold the password enciphered, and it must match the one the database was
    // created with.
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("password"), CryptText(QStringLiteral("pw"), Encipher));

    TDataModule1 module;
    ASSERT_TRUE(module.ADOConnection1.isOpen());
    module.ADOConnection1.close();
    module.ReConnect();
    EXPECT_TRUE(module.ADOConnection1.isOpen());

    // The connection is still open with the good password at this point. ReConnect must therefore
    // drop it and read the settings again, or the module would stay open and the next check would
    // fail.
    IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("password"), CryptText(QStringLiteral("wrong"), Encipher));
    module.ReConnect();
    EXPECT_FALSE(module.ADOConnection1.isOpen());
    EXPECT_TRUE(dialogs->shown().empty()) << "reconnecting is silent";
}

} // namespace
