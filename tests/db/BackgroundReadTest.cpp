// Statements read on a second connection: answers in order, failures
// reported, a newer read wins, and a read still running when its owner
// goes is stopped.

#include "db/BackgroundRead.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace kx::db;

namespace {

// Runs statements through BackgroundRead against a table of three products and checks which
// callbacks arrive, how often and with what. start() takes the statements, a callback for the
// results and optionally one for a failure message; after wait() the outcome has been delivered.
// processEvents() then runs whatever is still queued, so that a second or late delivery would show
// in the counters. A newer start() or the end of the reader's life must silence the read before
// it.
class BackgroundReadTest : public kx::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A and C share the brand 乙, so grouping by brand gives two rows from three products, and
        // the codes of 乙 are A and C.
        conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proBrand) VALUES ('A', '乙'), ('B', '甲'), ('C', '乙')"));
    }

    static BoundSql brands() { return {QStringLiteral("SELECT proBrand FROM ProductFile GROUP BY proBrand ORDER BY proBrand"), {}}; }
    static BoundSql codesOf(const QString& brand)
    {
        return {QStringLiteral("SELECT proID FROM ProductFile WHERE proBrand = ? ORDER BY proID"), {brand}};
    }

    static QStringList column(const ResultSet& rs)
    {
        QStringList values;
        for (int r = 0; r < rs.rowCount(); ++r)
            values << value::toText(rs.valueAt(r, 0));
        return values;
    }
};

TEST_P(BackgroundReadTest, AnswersEveryStatementInOrderOnTheOwnersThread)
{
    BackgroundRead read(conn());
    std::vector<QStringList> answers;
    int calls = 0;
    read.start({brands(), codesOf(QStringLiteral("乙"))}, [&](const std::vector<ResultSet>& results) {
        ++calls;
        for (const ResultSet& rs : results)
            answers.push_back(column(rs));
    });
    read.wait();
    QCoreApplication::processEvents(); // the queued hand-over finds nothing more to give
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(answers.size(), 2u);
    // 乙 is U+4E59 and 甲 is U+7532, so 乙 comes first in code point order.
    EXPECT_EQ(answers[0], (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    EXPECT_EQ(answers[1], (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_P(BackgroundReadTest, AFailureIsReportedAndANewerReadWins)
{
    BackgroundRead read(conn());
    QString failure;
    bool answered = false;
    read.start({{QStringLiteral("SELECT noSuchColumn FROM ProductFile"), {}}}, [&](const std::vector<ResultSet>&) { answered = true; },
               [&](const QString& message) { failure = message; });
    read.wait();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(failure.isEmpty());

    QStringList last;
    int calls = 0;
    // Starting on the same reader again shows that a failed read leaves it usable.
    read.start({codesOf(QStringLiteral("乙"))}, [&](const std::vector<ResultSet>&) { ++calls; });
    // Replaces the read just started before anything waits for it. The first callback must stay
    // silent, so calls ends at 1 and not 2.
    read.start({codesOf(QStringLiteral("甲"))}, [&](const std::vector<ResultSet>& results) {
        ++calls;
        last = column(results.at(0));
    });
    read.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, QStringList{QStringLiteral("B")});
}

TEST_P(BackgroundReadTest, AReadStillRunningWhenItsOwnerGoesIsStopped)
{
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    {
        BackgroundRead read(conn());
        // A statement long enough to be running when the owner goes.
        const QString slow = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000000) SELECT COUNT(*) FROM n");
        read.start({{slow, {}}}, [&](const std::vector<ResultSet>&) { answered = true; });
    }
    // An answer left in the event queue would be delivered here, after the reader is gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    // Run to its end, the statement takes tens of seconds here.
    EXPECT_LT(clock.elapsed(), 10000);
}

KX_INSTANTIATE_BOTH_KINDS(BackgroundReadTest);

} // namespace
