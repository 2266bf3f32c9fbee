// The program's version against the stored copies: the comparison, the
// start-up questions and upload, removing old copies, the "升级服务" window.

#include "app/EntryPoints.h"
#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/ProgramVersion.h"
#include "data/Session.h"
#include "db/RowEditor.h"
#include "fakes/ScriptedDialogs.h"
#include "maintenance/VersionCheck.h"
#include "maintenance/VersionForm1.h"
#include "support/ProgramDatabase.h"
#include "support/WindowDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

using namespace kx;
using namespace kx::maintenance;

namespace {

// Versions are ordered as text, and these tests hold that rule from the bare comparison through
// the newest-copy query and the start-up check to the window. The fixture opens a test database,
// points the session and the main connection at it, and swaps the program starter for a recorder,
// so an upgrade leaves a path in started_ instead of launching a process. The database tests
// mostly store rows in crm_blob, script the dialog answers before the call that asks, and then
// check the texts shown, the codes left and the outcome.
TEST(VersionCompare, TextOrderNotNumbers)
{
    struct Case {
        const char* stored;
        // The sign is the stored version's place against the program's: 1 means the stored one
        // sorts later, so it counts as newer.
        int expected;
    };
    // The program is 9.100 here. 9.099 loses at the first digit after the point, 0 against 1,
    // while 9.1000 matches all of 9.100 and has one character more, so it is newer although the
    // two are equal as numbers.
    const Case cases[] = {
        {"9.100", 0}, {"9.200", 1}, {"9.099", -1}, {"10.000", -1}, // "1" < "9"
        {"9.1000", 1}, {"9.1", -1}, {"", -1},                      // a prefix sorts first
        {"9.100a", 1}, {"9.100 ", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.stored), programVersion()), c.expected) << c.stored;
}

class VersionCheckTest : public test::ProgramDbTest {
protected:
    test::FreshDatabase::Content content() const override { return test::FreshDatabase::Content::Schema; }
    void SetUp() override
    {
        // The base set-up has to come first, because the next lines already read the session's
        // AppDir and the database's parameters.
        ProgramDbTest::SetUp();
        session().TmpDir = session().AppDir + QStringLiteral("tmp");
        session().DbKind = kind() == db::Kind::Embedded ? QStringLiteral("ACCESS") : QStringLiteral("SQL");
        // checkNewVersion reads through this shared connection, so it must lead to the same
        // database that storeCopy fills.
        db::mainConnection().open(database().params());
        // Returning true reports a successful start, so the calling code goes on as if the upgrade
        // program were running.
        previousStarter_ = SetProgramStarter([this](const QString& program) {
            started_ << program;
            return true;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it is taken out before the fixture is destroyed;
        // left in place, a later start would write to a dead list.
        SetProgramStarter(std::move(previousStarter_));
        ProgramDbTest::TearDown();
    }

    // The link name decides whether a row counts as a program copy; passing another one makes an
    // attachment that the version code must ignore.
    void storeCopy(const QString& code, const QString& link = VersionLinkName)
    {
        db::RowEditor row(conn(), QStringLiteral("crm_blob"));
        row.append();
        row.setValue(QStringLiteral("bLinkTableName"), link);
        row.setValue(QStringLiteral("bLinkCode"), code);
        row.setValue(QStringLiteral("bIsPhoto"), VersionPhotoFlag);
        row.setValue(QStringLiteral("bLinkFileName"), QStringLiteral("Kaixun"));
        // The content is only a placeholder, as no test reads it back.
        row.setValue(QStringLiteral("bBlob"), QByteArray("zip"));
        row.post();
    }
    QStringList storedCodes(const QString& link = VersionLinkName)
    {
        // Ordering by code point gives both database kinds the same text order, so the expected
        // lists can put 10.000 before 9.100 whatever the database's own collation does.
        const db::ResultSet rs = conn().query(
            QStringLiteral("SELECT bLinkCode FROM crm_blob WHERE bLinkTableName = ? ORDER BY %1")
                .arg(conn().dialect().codePointOrder(QStringLiteral("bLinkCode"))),
            {link});
        QStringList codes;
        for (int r = 0; r < rs.rowCount(); ++r)
            codes << db::value::toText(rs.valueAt(r, 0));
        return codes;
    }
    // An empty file is enough, since only its presence matters while the starter is replaced. A
    // failed ASSERT_TRUE leaves this helper only, not the test that called it.
    void makeUpgradeProgram()
    {
        QFile file(session().AppDir + QStringLiteral("update"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString errorLog()
    {
        // A log that cannot be opened reads as empty text, so the test fails on its expectation
        // and prints what it found.
        QFile file(errorLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    ui::ScopedScriptedDialogs dialogs_;
    QStringList started_;

private:
    ProgramStarter previousStarter_;
};

TEST_P(VersionCheckTest, NewestStoredCopyAgainstTheProgram)
{
    struct Case {
        QStringList stored;
        int expected;
    };
    const Case cases[] = {
        {{}, -1},
        {{"10.000"}, -1},           // older as text
        {{"9.100"}, 0},
        {{"9.100", "10.000"}, 0},   // the newest as text is this version
        {{"9.050", "9.200"}, 1},
    };
    for (const Case& c : cases) {
        // Rows of the previous case, its attachment included, would otherwise take part in this
        // one.
        conn().execute(QStringLiteral("DELETE FROM crm_blob"));
        for (const QString& code : c.stored)
            storeCopy(code);
        // Other attachments do not count.
        storeCopy(QStringLiteral("99.999"), QStringLiteral("PICTURE"));
        // If the attachment counted, every case would give 1: 99.999 and 9.100 share the first 9,
        // and then the digit 9 sorts after the point.
        EXPECT_EQ(checkNewVersion(), c.expected) << c.stored.join(',').toStdString();
    }
}

TEST_P(VersionCheckTest, FailingQueryIsLoggedAndReadsAsNoCopy)
{
    storeCopy(QStringLiteral("9.200"));
    db::mainConnection().close();
    // On a working connection the stored 9.200 would give 1, so -1 can only come from the failure
    // path. Callers cannot tell it from an empty table by the result; the log entry makes the
    // difference.
    EXPECT_EQ(checkNewVersion(), -1);
    EXPECT_TRUE(errorLog().startsWith(QStringLiteral("checkNewVersion"))) << errorLog().toStdString();
}

TEST_P(VersionCheckTest, StartUpOffersToUploadANewerProgram)
{
    // No copy stored: declining stores nothing.
    dialogs_->answer(false);
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::ShowMainWindow);
    EXPECT_EQ(dialogs_->texts(), QStringList{QStringLiteral("本程序比服务器上程序新,是否上传到服务器?")});
    EXPECT_EQ(storedCodes(), QStringList());

    // A stored 10.000 is older: Yes stores the running program, which stays.
    storeCopy(QStringLiteral("10.000"));
    dialogs_->answer(true);
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::ShowMainWindow);
    // Uploading adds a row and leaves the older copy in place; removing old copies is a separate
    // action in the window.
    EXPECT_EQ(storedCodes(), (QStringList{QStringLiteral("10.000"), QStringLiteral("9.100")}));
    const db::ResultSet rs = conn().query(
        QStringLiteral("SELECT bIsPhoto, bLinkFileName FROM crm_blob WHERE bLinkCode = ?"), {programVersion()});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(db::value::toText(rs.valueAt(0, 0)), QStringLiteral("0"));
    // The stored name is that of the running executable, without its folder.
    EXPECT_EQ(db::value::toText(rs.valueAt(0, 1)), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationFilePath()));

    // Now equal: no question.
    dialogs_->clear();
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::ShowMainWindow);
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_TRUE(dialogs_->scriptDone());
}

TEST_P(VersionCheckTest, StartUpOffersTheUpgradeOfAnOlderProgram)
{
    storeCopy(QStringLiteral("9.200"));
    const QString question = QStringLiteral("服务器上有新版本,需要升级吗?");
    const QString upgrade = session().AppDir + QStringLiteral("update");

    dialogs_->answer(false);
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::ShowMainWindow);
    EXPECT_EQ(dialogs_->texts(), QStringList{question});

    // Yes without the upgrade program: said, and the program still ends.
    dialogs_->clear();
    dialogs_->answer(true);
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::EndProgram);
    EXPECT_EQ(dialogs_->texts(),
              (QStringList{question, QStringLiteral("没有找到升级程序%1update,请检查升级程序是否存在!")
                                         .arg(session().AppDir)}));
    EXPECT_EQ(dialogs_->last().caption, ui::Dialogs::applicationTitle());
    // The missing file is noticed before the starter is called, so nothing is recorded although
    // the outcome is EndProgram.
    EXPECT_TRUE(started_.isEmpty());

    // Yes with it: started, and the program ends.
    makeUpgradeProgram();
    dialogs_->clear();
    dialogs_->answer(true);
    EXPECT_EQ(app::RunVersionCheck(), app::VersionCheckOutcome::EndProgram);
    EXPECT_EQ(dialogs_->texts(), QStringList{question});
    EXPECT_EQ(started_, QStringList{upgrade});
}

TEST_P(VersionCheckTest, WindowShowsBothVersionsAndRemovesOldCopies)
{
    // Against 9.100, the first three sort earlier as text and are the ones to be deleted; the
    // program's own version and the two later ones must stay.
    for (const char* code : {"10.000", "9.099", "9.1", "9.100", "9.100a", "9.200"})
        storeCopy(QString::fromLatin1(code));
    // 1.0 would also sort before 9.100, so its survival shows that the deletion is limited to
    // program copies.
    storeCopy(QStringLiteral("1.0"), QStringLiteral("PICTURE"));
    // The user is set before the window is built, because the upgrade button's state is already
    // decided in a window that was never shown.
    session().userCode = QStringLiteral("admin");
    TVersionForm1 form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("升级服务"));
    EXPECT_EQ(test::child<QLabel>(form, "Label3")->text(), QStringLiteral("9.100"));
    EXPECT_EQ(test::child<QLabel>(form, "Label4")->text(), QStringLiteral("9.200"));
    EXPECT_TRUE(test::child<QPushButton>(form, "RzButton2")->isEnabled());

    dialogs_->answer(false);
    test::clickIn(form, "RzButton1");
    // Declining the question leaves all six copies.
    EXPECT_EQ(storedCodes().size(), 6);

    dialogs_->clear();
    dialogs_->answer(true);
    test::clickIn(form, "RzButton1");
    EXPECT_EQ(dialogs_->texts(),
              (QStringList{QStringLiteral("确认删除旧版程序吗?"), QStringLiteral("成功删除旧版程序!")}));
    EXPECT_EQ(storedCodes(), (QStringList{QStringLiteral("9.100"), QStringLiteral("9.100a"), QStringLiteral("9.200")}));
    EXPECT_EQ(storedCodes(QStringLiteral("PICTURE")), QStringList{QStringLiteral("1.0")});
    EXPECT_FALSE(form.endsProgram());

    // Closing with this button hides the window without asking for the program to end, unlike the
    // upgrade button.
    test::clickIn(form, "RzButton3");
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.endsProgram());
}

TEST_P(VersionCheckTest, WindowUpgradeEndsTheProgram)
{
    // Only admin may start it.
    session().userCode = QStringLiteral("0001");
    // The temporary window lives until the whole expression is evaluated, so the button is still
    // valid when isEnabled reads it.
    EXPECT_FALSE(test::child<QPushButton>(*std::make_unique<TVersionForm1>(), "RzButton2")->isEnabled());

    session().userCode = QStringLiteral("admin");
    {
        TVersionForm1 form;
        form.show();
        // Nothing stored: the label stays empty.
        EXPECT_EQ(test::child<QLabel>(form, "Label4")->text(), QString());
        test::clickIn(form, "RzButton2");
        EXPECT_EQ(dialogs_->texts(),
                  QStringList{QStringLiteral("没有找到恢复程序%1update,请检查恢复程序是否存在!").arg(session().AppDir)});
        // As at start-up, a missing upgrade program is reported and the program is still told to
        // end.
        EXPECT_TRUE(form.endsProgram());
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(started_.isEmpty());
    }
    makeUpgradeProgram();
    dialogs_->clear();
    // A fresh window is needed, since the first one has already closed with endsProgram set.
    TVersionForm1 form;
    form.show();
    test::clickIn(form, "RzButton2");
    EXPECT_TRUE(dialogs_->texts().isEmpty());
    EXPECT_EQ(started_, QStringList{session().AppDir + QStringLiteral("update")});
    EXPECT_TRUE(form.endsProgram());
}

KX_INSTANTIATE_BOTH_KINDS(VersionCheckTest);

} // namespace
