// The shared routines: error log, statements with logging, server clock.

#include "data/CommonRoutines.h"
#include "data/Session.h"
#include "support/DbTest.h"

#include <QFile>

using namespace kx;

namespace {

// Calls the shared routines for real and then reads the error log back from disk as lines. Both
// fixtures point the session's AppDir at a temporary folder; the database one also opens the
// program's main connection on the test's database, which the base SetUp must have made first. A
// plain entry is four lines, title, time, text and a rule of 60 dashes, with the newest entry on
// top, and the assertions index by that layout. A missing or empty log reads as an empty list, so
// "nothing was logged" is checked with isEmpty().
QStringList logLines()
{
    QFile f(errorLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Without this, split() would yield an extra empty element at the end, and two entries of four
    // lines would count as 9.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { session().AppDir = dir_.path() + QLatin1Char('/'); }
    test::TempDir dir_;
};

TEST_F(ErrorLogTest, NewestEntryFirstInFourLines)
{
    WriteErrorLog(QStringLiteral("first"), QStringLiteral("SELECT 1"));
    WriteErrorLog(QStringLiteral("LoadFileToBlob"), QStringLiteral("出错了"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("LoadFileToBlob"));
    EXPECT_TRUE(QDateTime::fromString(lines[1], QStringLiteral("yyyy'年'MM'月'dd'日' HH:mm:ss")).isValid())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("出错了"));
    EXPECT_EQ(lines[3], QString(60, QLatin1Char('-')));
    EXPECT_EQ(lines[4], QStringLiteral("first"));
    EXPECT_EQ(lines[6], QStringLiteral("SELECT 1"));
}

TEST_F(ErrorLogTest, KeepsAtMost999OldLines)
{
    struct Case {
        int before;
        int after;
    };
    // The four new lines come on top of at most 999 old ones: 1000 and 1200 both end as 4 + 999 =
    // 1003, 999 just fits, and 998 gives 1002.
    for (const Case c : {Case{1000, 1003}, Case{1200, 1003}, Case{999, 1003}, Case{998, 1002}}) {
        QFile f(errorLogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < c.before; ++i)
            f.write(QByteArray::number(i) + '\n');
        // QFile buffers its writes, so the file is closed before WriteErrorLog reads the old
        // lines.
        f.close();
        WriteErrorLog(QStringLiteral("r"), QStringLiteral("t"));
        const QStringList lines = logLines();
        EXPECT_EQ(lines.size(), c.after) << c.before;
        // Index 4 is the first line after the new entry. Finding "0" there shows that trimming
        // takes lines from the end, where the oldest are.
        EXPECT_EQ(lines.value(4), QStringLiteral("0")) << "old lines follow the new entry";
    }
}

TEST_F(ErrorLogTest, ExceptionReportText)
{
    LogException(QStringLiteral("getDBDate"), std::runtime_error("boom"));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 5);
    // The report's text takes several lines, a heading and then what() indented by four spaces, so
    // this entry is longer than the plain four lines.
    EXPECT_EQ(lines[2], QStringLiteral("程序异常详细信息："));
    EXPECT_EQ(lines[3], QStringLiteral("    boom"));
}

// Statements through the program's connection.
class CommonRoutinesDbTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        session().AppDir = dir_.path() + QLatin1Char('/');
        // The routines work on the program's connection: point it at the fresh database.
        db::mainConnection().open(database().params());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the program's connection lets go of the database before the
        // base class tears it down.
        db::mainConnection().close();
        DbTest::TearDown();
    }
    test::TempDir dir_;
};

TEST_P(CommonRoutinesDbTest, GetSingleValueReadsTheFirstColumnOfTheFirstRow)
{
    // B goes in before A, so insertion order would give 乙; the expected 甲 depends on the ORDER BY.
    db::mainConnection().get().execute(QStringLiteral("INSERT INTO StaffFile (staID, staName) VALUES ('B', '乙'), ('A', '甲')"));
    EXPECT_EQ(GetSingleValue(QStringLiteral("t"), QStringLiteral("SELECT staName, staID FROM StaffFile ORDER BY staID")),
              QStringLiteral("甲"));
    // A statement that finds no row is not a failure: the value is empty and the log stays empty.
    EXPECT_EQ(GetSingleValue(QStringLiteral("t"), QStringLiteral("SELECT staName FROM StaffFile WHERE staID = ?"), {QStringLiteral("none")}),
              QString());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_P(CommonRoutinesDbTest, FailingStatementLeavesTwoLogEntriesAndAnEmptyValue)
{
    const QString bad = QStringLiteral("SELECT nosuch FROM StaffFile");
    EXPECT_EQ(GetSingleValue(QStringLiteral("checkNewVersion"), bad), QString());
    const QStringList lines = logLines();
    // At least five lines for the report (title, time, heading, message, rule) and four for the
    // statement entry.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("checkNewVersion"));
    EXPECT_EQ(lines[2], QStringLiteral("程序异常详细信息："));
    // The report's length is not fixed, so the second entry is found from the first rule: its
    // title is the next line and its statement two lines further.
    const int second = static_cast<int>(lines.indexOf(QString(60, QLatin1Char('-')))) + 1;
    EXPECT_EQ(lines.value(second), QStringLiteral("checkNewVersion"));
    EXPECT_EQ(lines.value(second + 2), bad);
}

TEST_P(CommonRoutinesDbTest, RunQueryOpensOrExecutesAndLeavesAFailedQueryClosed)
{
    db::Query q;
    RunQuery(QStringLiteral("t"), q, QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), false, {QStringLiteral("S1")});
    RunQuery(QStringLiteral("t"), q, QStringLiteral("SELECT staID FROM StaffFile"), true);
    ASSERT_TRUE(q.active());
    EXPECT_EQ(q.result().rowCount(), 1);
    // The query still holds the rows of the SELECT before it. The failure has to close it, or a
    // caller could take those rows for the new answer.
    RunQuery(QStringLiteral("t"), q, QStringLiteral("SELECT broken FROM"), true);
    EXPECT_FALSE(q.active());
    // The report entry comes first (newest), then the statement entry.
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[2], QStringLiteral("程序异常详细信息："));
    // The last line is the rule, so the statement is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("SELECT broken FROM"));
}

TEST_P(CommonRoutinesDbTest, ExecCommandReportsThroughItsResult)
{
    EXPECT_TRUE(ExecCommand(QStringLiteral("t"), QStringLiteral("DELETE FROM StaffFile WHERE staID = ?"), true, {QStringLiteral("x")}));
    // The third argument turns logging on. With false, the result is the only sign of the failure.
    EXPECT_FALSE(ExecCommand(QStringLiteral("quiet"), QStringLiteral("DELETE FROM NoSuch"), false));
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(ExecCommand(QStringLiteral("loud"), QStringLiteral("DELETE FROM NoSuch"), true));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("loud"));
    EXPECT_EQ(lines[2], QStringLiteral("DELETE FROM NoSuch"));
}

TEST_P(CommonRoutinesDbTest, ServerDateTimeAndClosedConnection)
{
    const QString now = GetServerDateTime();
    EXPECT_TRUE(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << now.toStdString();
    db::mainConnection().close();
    // With the connection closed the routine gives an empty text instead of throwing, and logs
    // under the title getDBDate.
    EXPECT_EQ(GetServerDateTime(), QString());
    EXPECT_EQ(logLines().value(0), QStringLiteral("getDBDate"));
}

KX_INSTANTIATE_BOTH_KINDS(CommonRoutinesDbTest);

TEST(FileRoutines, ForceDeleteFileRemovesReadOnlyFilesAndIgnoresMissingOnes)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("ro.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Leaves the owner read permission alone, so that the deletion meets a read-only file.
    QFile::setPermissions(path, QFile::ReadOwner);
    ForceDeleteFile(path);
    EXPECT_FALSE(QFile::exists(path));
    // Passes when the call returns without throwing.
    ForceDeleteFile(dir.file(QStringLiteral("never-there")));
}

TEST(DateFormats, TwoVariants)
{
    ApplyDateFormats(DateFormatVariant::B);
    EXPECT_EQ(session().shortTimeFormat, QStringLiteral("h:mm:ss"));
    // Applied after B to show that it replaces the formats in the shared session: nine o'clock is
    // 9:00:00 under B and 09:00:00 under A.
    ApplyDateFormats(DateFormatVariant::A);
    EXPECT_EQ(session().shortDateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(session().shortTimeFormat, QStringLiteral("HH:mm:ss"));
}

} // namespace
