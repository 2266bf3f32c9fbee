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
#include "masterdata/StaffProfileForm1.h"
#include "support/DbTest.h"
#include "support/ProgramDatabase.h"
#include "support/TempDir.h"
#include "ui/Modal.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Readable failure messages for QString comparisons.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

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
        s.TmpZipPath = s.TmpDir + QStringLiteral("/tmp.zip");
        s.settingsPath = dir_.file(QStringLiteral("Kaixun.INI"));
        writeDatabaseSettings(s.settingsPath, database());
        module_ = std::make_unique<TDataModule1>();
        ASSERT_TRUE(module_->ADOConnection1.isOpen());
        DataModule1 = module_.get();
        loginAs(QStringLiteral("admin"), QString(), QStringLiteral("00000000"));
        s.returnEmpty = QStringLiteral("0");
        s.orderKind.clear();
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

    // Lets the 50 ms row timer fire.
    static void settle() { QTest::qWait(80); }

    TempDir dir_;
    ui::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TDataModule1> module_;
};

template <class T>
T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Presses a window's button.
inline void clickIn(QWidget& window, const char* button)
{
    child<QPushButton>(window, button)->click();
}

// Types into a bound box as a user would, which puts the row into editing.
inline void typeIn(QWidget& window, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(window, box);
    edit->setText(text);
    emit edit->textEdited(text);
}

// The staff picker answered by pressing one of its buttons, optionally
// after choosing the row of a code.
inline ui::ModalHandler pressInPicker(const char* button, const QString& code = {})
{
    return [button, code](QWidget& window) {
        auto& picker = dynamic_cast<TStaffProfileForm1&>(window);
        auto* grid = child<widgets::DataGrid>(picker, "cxGrid1");
        for (int r = 0; r < grid->rowCount() && !code.isEmpty(); ++r)
            if (db::value::toText(grid->resultSet().valueAt(r, QStringLiteral("staID"))) == code)
                grid->setCurrentRow(r);
        child<QPushButton>(picker, button)->click();
        return picker.result();
    };
}

} // namespace kx::test
