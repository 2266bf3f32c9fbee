// Emptying the database on both kinds: which tables each part empties, the
// rows "全部" leaves once the admin account is recreated, the play list and
// settings that go with it, and a failure that must leave everything as it
// was. The timed backup's code and the panel's selection.

#include "maintenance/InitializeLogic.h"
#include "maintenance/TimedBackupSchedule.h"

#include "data/ConnectionHolder.h"
#include "data/IniFile.h"
#include "db/Schema.h"
#include "fakes/ScriptedDialogs.h"
#include "security/AdminReset.h"
#include "support/ProgramDatabase.h"

#include <QFile>

#include <map>

namespace kx::maintenance {
namespace {

using test::FreshDatabase;

// The tables the statements empty, in the schema's spelling.
const QStringList AllTables = {
    "Land", "VisitHistory", "crm_blob", "StaffFile", "CustomerFile", "ProductFile", "SupplierFile",
    "SalesOrder", "SalesOrderDetails", "SalesOrderPayments",
    "PurchaseOrder", "PurchaseOrderDetails", "PurchaseOrderPayments",
    "TaoBaoSell", "TaoBaoSellDetails", "TaoBaoSellCustomer", "TaoBaoSellProduct"};

// Gives whatever an initialisation may clear some content first, so that a test can see both what
// went and what stayed.
class InitializeLogicTest : public test::ProgramDbTest {
protected:
    void SetUp() override
    {
        ProgramDbTest::SetUp();
        // DbName is not among the cleared settings;
        // NothingChosenStillClearsThePlayListAndTheSettings checks that it survives.
        IniWriteString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("DbName"),
                       QStringLiteral("keep.db"));
        fill();
    }

    QString musicData() const { return session().AppDir + QStringLiteral("MusicData"); }

    // Two rows in every table besides the reserved ones, a play list and
    // every cleared setting with a value.
    void fill()
    {
        for (const QString& table : AllTables) {
            // Every attachment is linked to a table (the condition keeps
            // the template by its link).
            if (table == QLatin1String("crm_blob"))
                continue;
            // This works only while these tables accept a row made of defaults alone; a new
            // required column without a default would break the fixture here.
            for (int i = 0; i < 2; ++i)
                conn().execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        }
        // With the reserved waybill template these make three attachments, of which clearing the
        // pictures must leave one.
        for (const char* link : {"CRM_STAFFFILE", "CRM_PRODUCTFILE"})
            conn().execute(QStringLiteral("INSERT INTO crm_blob (bLinkTableName, bLinkCode) VALUES (?, ?)"),
                           {QString::fromLatin1(link), QStringLiteral("X1")});
        QFile list(musicData());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("/music/one.mp3\n");
        list.close();
        // No setting is empty before a run, so an empty one afterwards was cleared by it.
        for (const auto& [section, key] : clearedSettings())
            IniWriteString(session().settingsPath, section, key, QStringLiteral("值"));
    }

    // Tests compare the whole map, so a table emptied by mistake fails them as surely as one left
    // full.
    std::map<QString, qint64> counts()
    {
        std::map<QString, qint64> result;
        for (const QString& table : AllTables)
            result[table] = db::value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
        return result;
    }

    // The values come in the order of clearedSettings(). The tests expect 11 of them, a number to
    // change along with that list.
    QStringList settingValues() const
    {
        QStringList values;
        for (const auto& [section, key] : clearedSettings())
            values << IniReadString(session().settingsPath, section, key);
        return values;
    }

    void run(const QList<InitPart>& parts)
    {
        runInitialization(conn(), parts, session().AppDir, session().settingsPath);
    }

    // A trigger that makes deleting from `table` fail.
    void failOnDelete(const QString& table)
    {
        // SQLite runs this trigger once per deleted row, so the table needs at least one row for
        // the failure to happen; fill() provides two.
        if (kind() == db::Kind::Embedded) {
            conn().execute(QStringLiteral("CREATE TRIGGER test_fail BEFORE DELETE ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                               .arg(table));
            return;
        }
        // PostgreSQL needs the function before the trigger that calls it. A statement trigger
        // fires even when the delete finds no rows.
        conn().execute(QStringLiteral("CREATE FUNCTION test_fail() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN RAISE EXCEPTION 'injected failure'; END $$"));
        conn().execute(
            QStringLiteral("CREATE TRIGGER test_fail BEFORE DELETE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION test_fail()")
                .arg(table));
    }
};

TEST_P(InitializeLogicTest, EachPartEmptiesItsOwnTables)
{
    struct Case {
        InitPart part;
        QStringList emptied;
    };
    const Case cases[] = {
        {InitPart::Staff, {"StaffFile"}},
        {InitPart::Customers, {"CustomerFile"}},
        {InitPart::Products, {"ProductFile"}},
        {InitPart::Suppliers, {"SupplierFile"}},
        {InitPart::Sales, {"SalesOrder", "SalesOrderDetails", "SalesOrderPayments"}},
        {InitPart::Purchases, {"PurchaseOrder", "PurchaseOrderDetails", "PurchaseOrderPayments"}},
        {InitPart::Accounts, {"Land"}},
        {InitPart::Visits, {"VisitHistory"}},
        {InitPart::TaoBao, {"TaoBaoSell", "TaoBaoSellDetails", "TaoBaoSellCustomer", "TaoBaoSellProduct"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptied.join(QLatin1Char(',')).toStdString());
        // The expected counts are taken anew in each round, because fill() adds two rows to tables
        // the round did not empty. CustomerFile, for example, holds two rows more in the second
        // round than in the first.
        std::map<QString, qint64> expected = counts();
        for (const QString& table : c.emptied)
            expected[table] = 0;
        run({c.part});
        EXPECT_EQ(counts(), expected);
        // Refills the emptied tables for the next case, and with them the play list and settings
        // that a run clears whatever its parts are.
        fill();
    }
}

// Pictures and stored files go, the waybill template stays.
TEST_P(InitializeLogicTest, PicturesKeepTheWaybillTemplate)
{
    // Three attachments become one, and the query below shows that the remaining one is the
    // template.
    std::map<QString, qint64> expected = counts();
    expected["crm_blob"] = 1;
    run({InitPart::Pictures});
    EXPECT_EQ(counts(), expected);
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT bLinkTableName FROM crm_blob"))),
              QStringLiteral("CRM_SALESORDERPRINT"));
}

TEST_P(InitializeLogicTest, EverythingLeavesOnlyTheReservedRowsOnceTheAdminIsRecreated)
{
    run(allInitParts());
    // The admin is recreated through the program's main connection, which this fixture has not
    // opened so far.
    db::mainConnection().open(database().params());
    // In place before the reset, so that a message it shows does not wait for a user.
    ui::ScopedScriptedDialogs dialogs;
    security::ResetAdminAccount();

    // The run itself empties Land and StaffFile completely; their single rows come from the reset.
    // The row in crm_blob is the template, which the run spares.
    std::map<QString, qint64> expected;
    for (const QString& table : AllTables)
        expected[table] = 0;
    expected["Land"] = expected["StaffFile"] = expected["crm_blob"] = 1;
    EXPECT_EQ(counts(), expected);
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT lanBarbarismCode FROM Land"))), QStringLiteral("admin"));
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT staID FROM StaffFile"))), QStringLiteral("00000000"));
    EXPECT_EQ(db::value::toText(conn().scalar(QStringLiteral("SELECT bLinkTableName FROM crm_blob"))),
              QStringLiteral("CRM_SALESORDERPRINT"));
    EXPECT_FALSE(QFile::exists(musicData()));
    EXPECT_EQ(settingValues(), QStringList(11, QString()));
}

// An empty list of parts is valid: no row goes, but the play list and the 11 settings are cleared
// as in any other run.
TEST_P(InitializeLogicTest, NothingChosenStillClearsThePlayListAndTheSettings)
{
    const std::map<QString, qint64> before = counts();
    run({});
    EXPECT_EQ(counts(), before);
    EXPECT_FALSE(QFile::exists(musicData()));
    EXPECT_EQ(settingValues(), QStringList(11, QString()));
    // Only the listed keys are touched.
    EXPECT_EQ(IniReadString(session().settingsPath, QStringLiteral("Database"), QStringLiteral("DbName")),
              QStringLiteral("keep.db"));
}

TEST_P(InitializeLogicTest, AFailingStatementDeletesNothingAndKeepsPlayListAndSettings)
{
    // The table belongs to the TaoBao part, so a run over all parts is sure to meet the trigger.
    failOnDelete(QStringLiteral("TaoBaoSellDetails"));
    const std::map<QString, qint64> before = counts();
    // The deletes share one transaction that is rolled back as a whole. Removing the play list and
    // clearing settings cannot be rolled back, so they must not happen before the deletes have
    // succeeded; the checks below hold the code to that order.
    EXPECT_THROW(run(allInitParts()), db::SqlError);
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(QFile::exists(musicData()));
    EXPECT_EQ(settingValues(), QStringList(11, QStringLiteral("值")));
    EXPECT_EQ(conn().transactionDepth(), 0);
}

KX_INSTANTIATE_BOTH_KINDS(InitializeLogicTest);

// ------------------------------------------------------------ timed backup

TEST(TimedBackupScheduleTest, CodesAndSelections)
{
    using F = BackupFrequency;
    struct Case {
        const char* code;
        BackupSelection shown;
        std::optional<int> saved; // what saving the shown selection stores
    };
    // Each code is turned into a selection and back. "7" becomes "日" and returns as 7. "9" is kept
    // as the day but is not in the list, so there is nothing to save.
    const Case cases[] = {
        {"8", {F::Daily, {}}, 8},
        {"-1", {F::Monthly, {}}, -1},
        {"0", {F::Off, {}}, 0},
        {"1", {F::Weekly, "1"}, 1},
        {"3", {F::Weekly, "3"}, 3},
        {"6", {F::Weekly, "6"}, 6},
        {"7", {F::Weekly, "日"}, 7},
        // Codes the list does not offer show no day, which saving refuses.
        {"", {F::Weekly, ""}, std::nullopt},
        {"9", {F::Weekly, "9"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const BackupSelection shown = backupSelectionFromCode(QString::fromLatin1(c.code));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(backupCodeFromSelection(shown), c.saved);
    }
    // Day "0" is refused as well; otherwise a weekly choice would be stored as 0, the code for
    // off.
    EXPECT_EQ(backupCodeFromSelection({F::Weekly, QStringLiteral("0")}), std::nullopt);
    EXPECT_EQ(backupWeekdays(), (QStringList{"1", "2", "3", "4", "5", "6", "日"}));
}

// The reserved rows include the admin's, which is where the backup code is kept; no other content
// is needed.
class TimedBackupCodeTest : public test::DbTest {
protected:
    FreshDatabase::Content content() const override { return FreshDatabase::Content::SchemaAndReservedRows; }
};

TEST_P(TimedBackupCodeTest, StoredInTheAdminRowOnly)
{
    // A second account shows that the write is limited to the admin's row: the clerk's code is
    // still 0 afterwards.
    test::addLandAccount(conn(), QStringLiteral("clerk"));
    EXPECT_EQ(readTimedBackupCode(conn()), QStringLiteral("0"));
    writeTimedBackupCode(conn(), -1);
    EXPECT_EQ(readTimedBackupCode(conn()), QStringLiteral("-1"));
    EXPECT_EQ(db::value::toInt64(conn().scalar(
                  QStringLiteral("SELECT lanTimeBackup FROM Land WHERE lanBarbarismCode = ?"), {QStringLiteral("clerk")})),
              0);
    // Without an admin row the code reads as empty, which the selection shows as weekly with no
    // day.
    conn().execute(QStringLiteral("DELETE FROM Land"));
    EXPECT_EQ(readTimedBackupCode(conn()), QString());
}

KX_INSTANTIATE_BOTH_KINDS(TimedBackupCodeTest);

} // namespace
} // namespace kx::maintenance
