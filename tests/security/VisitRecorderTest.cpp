// Visit numbers when several programs record visits at the same moment,
// each through its own connection, on both database kinds.

#include "security/VisitRecorder.h"

#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx {
namespace {

class VisitRecorderTest : public test::DbTest {
protected:
    // The numbers of one account's visits to one name, in ascending order.
    std::vector<qint64> numbers(const QString& user, const QString& table)
    {
        const db::ResultSet rs = conn().query(
            QStringLiteral("SELECT visVisitDegree FROM VisitHistory WHERE visLandCode = ? AND visTableName = ? "
                           "ORDER BY visVisitDegree"),
            {user, table});
        std::vector<qint64> out;
        for (int r = 0; r < rs.rowCount(); ++r)
            out.push_back(db::value::toInt64(rs.valueAt(r, 0)));
        return out;
    }
};

// Two programs closing again and again, by turns for two accounts: every
// visit gets a number of its own, and each account's numbers run 1..n.
TEST_P(VisitRecorderTest, ConcurrentProgramsNumberEachAccountsVisitsWithoutDuplicatesOrGaps)
{
    constexpr int Programs = 2;
    constexpr int VisitsEach = 100;
    const QString table = QStringLiteral("订单管理系统");
    const QStringList users{QStringLiteral("zhang"), QStringLiteral("lisi")};

    std::latch ready(Programs);
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto program = [&] {
        try {
            auto connection = db::openConnection(database().params());
            ready.arrive_and_wait();
            for (int i = 0; i < VisitsEach; ++i)
                security::RecordVisit(*connection, users[i % users.size()], table,
                                      QStringLiteral("2024-03-01 08:30:00"), QStringLiteral("2024-03-01 17:45:10"));
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> guard(failuresLock);
            failures.emplace_back(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < Programs; ++p)
        threads.emplace_back(program);
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(failures.empty()) << failures.front();

    std::vector<qint64> expected(Programs * VisitsEach / users.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<qint64>(i) + 1;
    for (const QString& user : users)
        EXPECT_EQ(numbers(user, table), expected) << user.toStdString();
}

KX_INSTANTIATE_BOTH_KINDS(VisitRecorderTest);

} // namespace
} // namespace kx
