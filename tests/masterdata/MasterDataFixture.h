#pragma once

// A record window or picker under test: a fresh shop database of either
// kind behind the data module, the scripted Dialogs, a private program
// folder for pictures, and the session of the user the case names.

#include "data/ConnectionHolder.h"
#include "data/Crypt.h"
#include "data/DataModule1.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "fakes/ScriptedDialogs.h"
#include "masterdata/RecordWindow.h"
#include "masterdata/StaffProfileForm1.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/WindowDriver.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {

class MasterDataTest : public DbTest {
protected:
    FreshDatabase::Content content() const override { return FreshDatabase::Content::SchemaAndReservedRows; }

    void SetUp() override
    {
        DbTest::SetUp();
        Session& s = session();
        s.AppDir = dir_.path() + QLatin1Char('/');
        s.TmpDir = dir_.file(QStringLiteral("tmp"));
        s.settingsPath = dir_.file(QStringLiteral("Kaixun.INI"));
        writeDatabaseSettings(s.settingsPath, database());
        module_ = std::make_unique<TDataModule1>();
        ASSERT_TRUE(module_->ADOConnection1.isOpen());
        DataModule1 = module_.get();
        loginAs(QStringLiteral("admin"), QString(), QStringLiteral("00000000"));
    }

    void TearDown() override
    {
        DataModule1 = nullptr;
        module_.reset();
        db::mainConnection().close();
        DbTest::TearDown();
    }

    static void loginAs(const QString& user, const QString& rights, const QString& highestNode)
    {
        session().userCode = user;
        session().rights = rights;
        session().userScope = QLatin1Char(',') + highestNode + QLatin1Char(',');
    }

    // A staff row as the data refresh leaves it (`chain` is AllLeaderVsSelfCode).
    void addStaff(const QString& code, const QString& name, const QString& leader = QStringLiteral("TOP"),
                  const QVariant& chain = {}, const QString& department = {})
    {
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staName, staNameAbbreviation, staSex, LeaderCode, "
                                      "AllLeaderVsSelfCode, staDepartment, staQQ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {code, name, name, QStringLiteral("男"), leader, chain,
                        department.isEmpty() ? QVariant() : QVariant(department), QStringLiteral("10000")});
    }

    QVariant staffValue(const QString& code, const QString& column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM StaffFile WHERE staID = ?").arg(column), {code});
    }

    qint64 count(const QString& sql, const db::Params& params = {})
    {
        return db::value::toInt64(conn().scalar(sql, params));
    }


    TempDir dir_;
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
};

// The staff picker answered by pressing one of its buttons, optionally
// after choosing the row of a code.
inline ui::ModalHandler pressInPicker(const char* button, const QString& code = {})
{
    return [button, code](QWidget& window) {
        auto& picker = dynamic_cast<TStaffProfileForm1&>(window);
        auto* grid = child<widgets::DataGrid>(picker, "cxGrid1");
        const int row = static_cast<int>(gridColumn(*grid, QStringLiteral("staID")).lastIndexOf(code));
        if (!code.isEmpty() && row >= 0)
            grid->setCurrentRow(row);
        child<QPushButton>(picker, button)->click();
        return picker.result();
    };
}

// A record file's window under test, driven through its controls.
class RecordWindowTest : public MasterDataTest {
protected:
    // Lets the row timer ("Timer2", 50 ms after a row change) run now.
    void settle() { fireTimer(*window_, "Timer2"); }
    void click(const char* name) { clickIn(*window_, name); }
    void type(const char* box, const QString& text) { typeIn(*window_, box, text); }
    widgets::DataGrid& grid() { return *child<widgets::DataGrid>(*window_, "cxGrid1"); }
    // The codes listed, top to bottom.
    QStringList listed() { return gridColumn(grid(), window_->config().codeColumn); }
    // Makes the row of `code` current and lets the window fill its boxes.
    void select(const QString& code)
    {
        const int row = static_cast<int>(listed().indexOf(code));
        ASSERT_GE(row, 0) << code.toStdString();
        grid().setCurrentRow(row);
        settle();
    }

    // Types `typed` into `box` and presses "保存": the save is refused with
    // "<label>: <reason>" ("提示框"), the window stays in `mode` and keeps
    // the text.
    void expectSaveRefused(const char* box, const QString& typed, const QString& refusal, masterdata::RecordMode mode)
    {
        type(box, typed);
        dialogs_->clear();
        click("RzButton6");
        ASSERT_EQ(dialogs_->texts(), QStringList{refusal});
        EXPECT_EQ(dialogs_->last().caption, QStringLiteral("提示框"));
        EXPECT_EQ(window_->mode(), mode);
        EXPECT_EQ(child<QLineEdit>(*window_, box)->text(), typed);
    }

    std::unique_ptr<masterdata::TRecordWindow> window_;
};

} // namespace kx::test
