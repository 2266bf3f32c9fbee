// A COMMIT that fails must leave the connection outside any transaction, so
// that later work is committed for real.

#include "db/Connection.h"
#include "db/Transaction.h"
#include "support/DbTest.h"
#include "support/QtPrinters.h"

#include <optional>

using namespace kx::db;

namespace {

// A writer whose COMMIT can be made to fail, and the fixture's connection as
// an observer of what was stored.
//  - Embedded: the observer reads inside a transaction and so keeps a shared
//    lock; COMMIT needs the exclusive lock and gives up after the writer's
//    short busy time-out.
//  - Server: the writer adds a row that breaks a deferred foreign key, which
//    the server checks only at COMMIT.
class FailingCommitTest : public kx::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (kind() == Kind::Server) {
            conn().execute(QStringLiteral("CREATE TABLE kx_parent (id integer PRIMARY KEY)"));
            conn().execute(QStringLiteral("CREATE TABLE kx_child (parent integer REFERENCES kx_parent (id) "
                                          "DEFERRABLE INITIALLY DEFERRED)"));
        }
        ConnectionParams p = database().params();
        p.busyTimeoutMs = 200;
        writer_ = openConnection(p);
    }
    void TearDown() override
    {
        writer_.reset();
        DbTest::TearDown();
    }

    Connection& writer() { return *writer_; }

    void blockCommits()
    {
        if (kind() == Kind::Embedded) {
            conn().begin(false);
            conn().query(QStringLiteral("SELECT COUNT(*) FROM StaffFile"));
        }
    }
    void unblockCommits()
    {
        if (kind() == Kind::Embedded)
            conn().rollback();
    }

    // Work inside the writer's transaction that its COMMIT will refuse while
    // commits are blocked (embedded) or always (server).
    void doomedWork(const QString& staffCode)
    {
        addStaff(staffCode);
        if (kind() == Kind::Server)
            writer().execute(QStringLiteral("INSERT INTO kx_child (parent) VALUES (?)"), {1});
    }
    void addStaff(const QString& staffCode)
    {
        writer().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {staffCode});
    }

    QStringList storedStaff()
    {
        QStringList codes;
        ResultSet rs = conn().query(QStringLiteral("SELECT staID FROM StaffFile ORDER BY staID"));
        for (rs.first(); !rs.eof(); rs.next())
            codes << rs[QStringLiteral("staID")].toString();
        return codes;
    }

private:
    std::unique_ptr<Connection> writer_;
};

TEST_P(FailingCommitTest, GuardEndsTheTransactionAndLeavesTheNextOneAlone)
{
    blockCommits();
    std::optional<Transaction> doomed(std::in_place, writer());
    doomedWork(QStringLiteral("lost"));
    try {
        doomed->commit();
        ADD_FAILURE() << "COMMIT succeeded";
    } catch (const SqlError& e) {
        // SQLITE_BUSY; foreign key violation
        EXPECT_EQ(e.sqlState(), kind() == Kind::Embedded ? QStringLiteral("5") : QStringLiteral("23503"));
    }
    EXPECT_FALSE(doomed->isActive());
    EXPECT_EQ(writer().transactionDepth(), 0);
    unblockCommits();

    // The next transaction is a top-level one, even while the failed guard
    // still exists; ending that guard must not touch it.
    Transaction next(writer());
    addStaff(QStringLiteral("kept"));
    doomed.reset();
    EXPECT_EQ(writer().transactionDepth(), 1);
    next.commit();

    EXPECT_EQ(writer().transactionDepth(), 0);
    EXPECT_EQ(storedStaff(), QStringList{QStringLiteral("kept")});
}

TEST_P(FailingCommitTest, InTransactionRethrowsAFailedCommit)
{
    blockCommits();
    int runs = 0;
    EXPECT_THROW(inTransaction(writer(),
                               [&] {
                                   ++runs;
                                   doomedWork(QStringLiteral("lost"));
                               }),
                 SqlError);
    unblockCommits();
    EXPECT_EQ(runs, 1); // neither a lock time-out nor a broken constraint is worth another run
    EXPECT_EQ(writer().transactionDepth(), 0);

    inTransaction(writer(), [&] { addStaff(QStringLiteral("kept")); });
    EXPECT_EQ(storedStaff(), QStringList{QStringLiteral("kept")});
}

KX_INSTANTIATE_BOTH_KINDS(FailingCommitTest);

// A serialization failure at COMMIT is the server's "a concurrent writer won"
// like one raised by a statement: inTransaction runs the work again. The
// deferred trigger plays the concurrent writer, once (a sequence is not
// rolled back with the transaction).
TEST(ServerCommit, InTransactionRunsAgainWhenTheCommitLoses)
{
    kx::test::FreshDatabase db(Kind::Server, kx::test::FreshDatabase::Content::Schema);
    Connection& c = db.connection();
    c.execute(QStringLiteral("CREATE SEQUENCE kx_commits"));
    c.execute(QStringLiteral("CREATE FUNCTION kx_lose_first_commit() RETURNS trigger LANGUAGE plpgsql AS $$ "
                             "BEGIN "
                             "  IF nextval('kx_commits') = 1 THEN "
                             "    RAISE EXCEPTION 'concurrent update' USING ERRCODE = 'serialization_failure'; "
                             "  END IF; "
                             "  RETURN NULL; "
                             "END $$"));
    c.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER kx_lose_first_commit AFTER INSERT ON StaffFile "
                             "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kx_lose_first_commit()"));

    int runs = 0;
    inTransaction(c, [&] {
        ++runs;
        c.execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("A")});
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(c.transactionDepth(), 0);
    auto observer = openConnection(db.params());
    EXPECT_EQ(value::toInt64(observer->scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile"))), 1);
}

} // namespace
