/*
 * Recomputes derived columns from the base records: leader chains, customer, staff and supplier
 * totals, and product figures. runDataRefresh checks the level text, then takes the chosen parts
 * in the order staff, orders, purchases, each through inRefreshTransaction, so a later part starts
 * only after the one before has committed. Chains are worked out in memory by buildChains, loaded
 * into a scratch table and written from there by set-based updates; sums go from groupedSums into
 * one changed-rows query per table. Several steps read columns that the step before them wrote, so
 * their order within a part matters.
 */
#include "orders/DataRefresh.h"

#include "db/Transaction.h"
#include "orders/PayablesRefresh.h"
#include "orders/RefreshSql.h"

#include <QHash>
#include <QStringList>

namespace kx::orders {

using namespace refresh;

namespace {

// What the chain columns of staff and customers hold.
constexpr qsizetype ChainWidth = 200;

// The leader code that ends a chain: the reserved record's.
const QString TopCode = QStringLiteral("TOP");

// Rows per INSERT into the scratch table of chains: six values each keeps a
// statement under the embedded kind's 999 parameters.
constexpr int ChainBatch = 100;

// Any number, so that two refreshes of one server database meet on it.
constexpr qint64 RefreshLockKey = 0x4b58'5246'5253'4831; // "KXRFRSH1"

// Null and empty text stay apart because buildChains treats them differently: a null leader ends
// the chain at once, while an empty one is looked up as a code.
std::optional<QString> optionalText(const QVariant& v)
{
    if (db::value::isNull(v))
        return std::nullopt;
    return db::value::toText(v);
}

// The name is qualified so that statements reach the temporary table even if the database has a
// permanent one of the same name.
QString scratchTable(db::Kind kind)
{
    return kind == db::Kind::Server ? QStringLiteral("pg_temp.kx_chains") : QStringLiteral("temp.kx_chains");
}

// Nulls the staff name, leader and chains of every customer that holds any
// of them and, when given, meets `also` too.
void clearCustomerChains(db::Connection& c, const QString& also = {})
{
    // The OR group is in parentheses because `also` is appended with AND, which binds tighter and
    // would otherwise restrict only the last test.
    QString sql = QStringLiteral("UPDATE CustomerFile SET cus_staName = NULL, LeaderCode = NULL, AllLeaderCode = NULL, "
                                 "AllLeaderVsSelfCode = NULL WHERE (cus_staName IS NOT NULL OR LeaderCode IS NOT NULL "
                                 "OR AllLeaderCode IS NOT NULL OR AllLeaderVsSelfCode IS NOT NULL)");
    if (!also.isEmpty())
        sql += QStringLiteral(" AND ") + also;
    c.execute(sql);
}

// Called when buildChains gives no result. The surrounding transaction still commits afterwards,
// so these nulls stay.
void clearChains(db::Connection& c)
{
    c.execute(QStringLiteral("UPDATE StaffFile SET AllLeaderCode = NULL, AllLeaderVsSelfCode = NULL "
                             "WHERE AllLeaderCode IS NOT NULL OR AllLeaderVsSelfCode IS NOT NULL"));
    clearCustomerChains(c);
}

// Fills the scratch table (staff row ID, code, leader, name, the two
// chains) in batches of bound rows.
void fillScratch(db::Connection& c, const db::ResultSet& staff, const std::vector<StaffChains>& chains)
{
    // Row r of `staff` and chains[r] must describe the same staff member, so both have to keep the
    // order of the query that read the table.
    const db::Kind kind = c.kind();
    const QString table = scratchTable(kind);
    // A table left on this connection by an earlier use would make the CREATE below fail.
    c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    // ON COMMIT DROP needs an open transaction on the server: outside one, the table would vanish
    // as soon as the CREATE finished.
    c.execute(QStringLiteral("CREATE TEMP TABLE kx_chains (ID %1 PRIMARY KEY, staID TEXT, leader TEXT, "
                             "staName TEXT, chain TEXT, chainSelf TEXT)%2")
                  .arg(kind == db::Kind::Server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                       kind == db::Kind::Server ? QStringLiteral(" ON COMMIT DROP") : QString()));
    // The kinds differ in where the schema goes: the server puts an index in its table's schema
    // and takes no qualifier, while the embedded kind wants the qualifier on the index name. The
    // index is not unique, so repeated or null staff codes do not stop the fill.
    c.execute(QStringLiteral("CREATE INDEX %1 ON kx_chains (staID)")
                  .arg(kind == db::Kind::Server ? QStringLiteral("kx_chains_staID")
                                                : QStringLiteral("temp.kx_chains_staID")));

    // Repeats the group of six placeholders once per row, so the parameters must come row by row
    // in the order of the column list.
    const auto insertSql = [&](int rows) {
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        return QStringLiteral("INSERT INTO %1 (ID, staID, leader, staName, chain, chainSelf) VALUES %2")
            .arg(table, values.join(QStringLiteral(", ")));
    };
    // Prepared on the first full batch and reused for the others. With 250 staff rows it runs
    // twice for 100 rows each, and the last 50 go through a statement of their own size; below 100
    // rows nothing is prepared.
    std::unique_ptr<db::PreparedStatement> full;
    const int count = staff.rowCount();
    for (int first = 0; first < count; first += ChainBatch) {
        const int rows = std::min(ChainBatch, count - first);
        db::Params params;
        params.reserve(rows * 6);
        for (int r = first; r < first + rows; ++r) {
            const StaffChains& ch = chains[static_cast<size_t>(r)];
            params << QVariant::fromValue(db::value::toInt64(staff.valueAt(r, 0))) << staff.valueAt(r, 1)
                   << staff.valueAt(r, 2) << staff.valueAt(r, 3) << ch.allLeaderCode << ch.allLeaderVsSelfCode;
        }
        if (rows == ChainBatch) {
            if (!full)
                full = c.prepare(insertSql(ChainBatch));
            full->execute(params);
        } else {
            c.execute(insertSql(rows), params);
        }
    }
    // The server's automatic analysis does not reach temporary tables, so without this the planner
    // would have to guess the row count for the joins in writeChains.
    if (kind == db::Kind::Server)
        c.execute(QStringLiteral("ANALYZE pg_temp.kx_chains"));
}

// Writes the scratch table's chains into every staff row and, with the
// leader and the staff name, into every customer of a staff row; other
// customers get nulls. Only rows whose values change are written.
void writeChains(db::Connection& c, const RefreshProgress& progress)
{
    // Needs the table that fillScratch made on the same connection, and drops it at the end, so
    // each call needs a fresh fill.
    const db::Kind kind = c.kind();
    const QString h = scratchTable(kind);
    const QStringList staffColumns{"AllLeaderCode", "AllLeaderVsSelfCode"};
    const QStringList customerColumns{"cus_staName", "LeaderCode", "AllLeaderCode", "AllLeaderVsSelfCode"};
    if (kind == db::Kind::Server) {
        c.execute(QStringLiteral("UPDATE StaffFile SET AllLeaderCode = h.chain, AllLeaderVsSelfCode = h.chainSelf "
                                 "FROM %1 h WHERE h.ID = StaffFile.ID AND (%2)")
                      .arg(h, anyDiffers(kind, {"StaffFile.AllLeaderCode", "StaffFile.AllLeaderVsSelfCode"},
                                         {"h.chain", "h.chainSelf"})));
        report(progress, 70);
        // A customer whose cus_staID is null or matches no staff row is not touched by this join;
        // the clearing statement at the end takes care of it.
        c.execute(QStringLiteral("UPDATE CustomerFile SET cus_staName = h.staName, LeaderCode = h.leader, "
                                 "AllLeaderCode = h.chain, AllLeaderVsSelfCode = h.chainSelf "
                                 "FROM %1 h WHERE h.staID = CustomerFile.cus_staID AND (%2)")
                      .arg(h, anyDiffers(kind,
                                         {"CustomerFile.cus_staName", "CustomerFile.LeaderCode",
                                          "CustomerFile.AllLeaderCode", "CustomerFile.AllLeaderVsSelfCode"},
                                         {"h.staName", "h.leader", "h.chain", "h.chainSelf"})));
    } else {
        // No UPDATE ... FROM here: each value is looked up by key in the
        // scratch table, whose rows are few.
        const auto lookUp = [&](const QString& column, const QString& match) {
            // Builds a subquery tied to the row being updated. It serves twice: with several
            // columns as the row value to store, and with one column at a time in the test for
            // changes.
            return QStringLiteral("(SELECT %1 FROM %2 h WHERE %3)").arg(column, h, match);
        };
        const QString byRow = QStringLiteral("h.ID = StaffFile.ID");
        // No membership test is needed here, unlike for customers: the scratch table was filled
        // with one row for every staff row read.
        c.execute(QStringLiteral("UPDATE StaffFile SET (AllLeaderCode, AllLeaderVsSelfCode) = %1 WHERE %2")
                      .arg(lookUp(QStringLiteral("chain, chainSelf"), byRow),
                           anyDiffers(kind, staffColumns,
                                      {lookUp(QStringLiteral("chain"), byRow),
                                       lookUp(QStringLiteral("chainSelf"), byRow)})));
        report(progress, 70);
        const QString byStaff = QStringLiteral("h.staID = CustomerFile.cus_staID");
        // The IN test leaves customers without a staff row to the clearing step below.
        c.execute(QStringLiteral("UPDATE CustomerFile SET (%1) = %2 WHERE cus_staID IN (SELECT staID FROM %3) "
                                 "AND (%4)")
                      .arg(customerColumns.join(QStringLiteral(", ")),
                           lookUp(QStringLiteral("staName, leader, chain, chainSelf"), byStaff), h,
                           anyDiffers(kind, customerColumns,
                                      {lookUp(QStringLiteral("staName"), byStaff),
                                       lookUp(QStringLiteral("leader"), byStaff),
                                       lookUp(QStringLiteral("chain"), byStaff),
                                       lookUp(QStringLiteral("chainSelf"), byStaff)})));
    }
    report(progress, 90);
    // NOT EXISTS also holds for a customer with a null cus_staID. NOT IN would not do: a single
    // null staID in the scratch table would keep it from ever being true.
    clearCustomerChains(c, QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 h WHERE h.staID = CustomerFile.cus_staID)")
                               .arg(h));
    // The embedded kind has no drop on commit, so the table is removed by hand on both.
    c.execute(QStringLiteral("DROP TABLE %1").arg(h));
}

// Named sums: (column name, aggregate expression).
using Sums = std::vector<std::pair<QString, QString>>;

// The `sums` of the rows of `from` per non-null `fromKey`, as a table to
// join on its column k. On the server a grouping inside the statement; on
// the embedded kind a scratch table filled in one pass over the key's index
// and found again by its key (drop it with dropGrouped()), so that each
// key's rows are added up in the order a look-up by key finds them.
QString groupedSums(db::Connection& c, const QString& name, const QString& from, const QString& fromKey,
                    const Sums& sums)
{
    // `columns` holds the bare names for the scratch table, `named` the expressions with those
    // names as aliases; both follow the order of `sums`, which the INSERT below relies on.
    QStringList columns, named;
    for (const auto& [column, sum] : sums) {
        columns << column;
        named << QStringLiteral("%1 AS %2").arg(sum, column);
    }
    // Rows with a null key are left out because they could never join, and GROUP BY would gather
    // them into a group of their own.
    const QString grouped = QStringLiteral("SELECT %1 AS k, %2 FROM %3 WHERE %1 IS NOT NULL GROUP BY %1")
                                .arg(fromKey, named.join(QStringLiteral(", ")), from);
    // The parentheses let the caller put the text straight after FROM or JOIN and add its own
    // alias, just as it does with a table name.
    if (c.kind() == db::Kind::Server)
        return QStringLiteral("(%1)").arg(grouped);
    const QString scratch = QStringLiteral("temp.kx_sums_") + name;
    c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratch));
    // The sum columns have no declared type, so the embedded kind stores the values as computed.
    // GROUP BY yields each key once, which the primary key requires.
    c.execute(QStringLiteral("CREATE TEMP TABLE kx_sums_%1 (k TEXT PRIMARY KEY, %2)")
                  .arg(name, columns.join(QStringLiteral(", "))));
    c.execute(QStringLiteral("INSERT INTO %1 (k, %2) %3").arg(scratch, columns.join(QStringLiteral(", ")), grouped));
    return scratch;
}

// Call it only after the statement that reads the sums has run. On the server `grouped` is
// subquery text, so there is nothing to drop.
void dropGrouped(db::Connection& c, const QString& grouped)
{
    if (c.kind() == db::Kind::Embedded)
        c.execute(QStringLiteral("DROP TABLE %1").arg(grouped));
}

// Writes `targets` of every row of `table` as the sums of `sources` over the
// rows of `from` whose `fromKey` is the row's `key` (0 when there are
// none), a null source counting 0, each rounded to `decimals`.
void writeSums(db::Connection& c, const QString& table, const QString& key, const QStringList& targets,
               const QString& from, const QString& fromKey, const QStringList& sources, int decimals)
{
    // `targets` and `sources` are parallel lists: targets[i] receives the sum of sources[i].
    // Numbered aliases tie them together. For customers, new0 is the sum of salYingShou, old0 is
    // the stored cusYingShou, and the outer query hands new0 on under the name cusYingShou.
    const db::Dialect& d = c.dialect();
    const db::Kind kind = c.kind();
    Sums sums;
    QStringList stored, fresh, named, olds, coalesced;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        sums.emplace_back(QStringLiteral("new%1").arg(i),
                          d.money(QStringLiteral("SUM(COALESCE(%1, 0))").arg(sources[i]), decimals));
        stored << QStringLiteral("old%1").arg(i);
        fresh << QStringLiteral("new%1").arg(i);
        named << QStringLiteral("new%1 AS %2").arg(i).arg(targets[i]);
        olds << QStringLiteral("t.%1 AS old%2").arg(targets[i]).arg(i);
        // The LEFT JOIN below gives null for a row without a group; this turns it into the 0 that
        // must be stored.
        coalesced << QStringLiteral("COALESCE(s.new%1, 0) AS new%1").arg(i);
    }
    const QString grouped = groupedSums(c, table, from, fromKey, sums);
    const QString rows = QStringLiteral("SELECT t.ID, %1, %2 FROM %3 t LEFT JOIN %4 s ON s.k = t.%5")
                             .arg(olds.join(QStringLiteral(", ")), coalesced.join(QStringLiteral(", ")), table,
                                  grouped, key);
    // Old and new values are compared outside the inner query because a WHERE cannot use aliases
    // defined in its own SELECT list.
    const QString changed = QStringLiteral("SELECT ID, %1 FROM (%2%3) c WHERE %4")
                                .arg(named.join(QStringLiteral(", ")), rows, fence(kind), anyDiffers(kind, stored, fresh));
    writeChanged(c, table, targets, changed, {});
    dropGrouped(c, grouped);
}

// Sets `column` of every product to its share in percent of `of` summed over
// all products, all 0 when that sum is 0.
void writeShare(db::Connection& c, const QString& column, const QString& of)
{
    // Reads the stored values of `of`, so it has to run after those have been written.
    const db::Dialect& d = c.dialect();
    const db::Kind kind = c.kind();
    const double total = db::value::toDouble(
        c.scalar(QStringLiteral("SELECT %1 FROM ProductFile").arg(d.money(QStringLiteral("SUM(%1)").arg(of)))));
    // Handled apart because the share would divide by zero.
    if (total == 0) {
        c.execute(QStringLiteral("UPDATE ProductFile SET %1 = 0 WHERE %2")
                      .arg(column, anyDiffers(kind, {column}, {QStringLiteral("0")})));
        return;
    }
    // The casts keep whole numbers from being divided as integers: with a total of 400, a product
    // at 50 gets 50 * 100 / 400 = 12.5, not 12. A null value counts as 0.
    const QString share =
        QStringLiteral("CAST(COALESCE(%1, 0) AS DOUBLE PRECISION) * 100 / CAST(? AS DOUBLE PRECISION)").arg(of);
    // The share expression stands in both SET and WHERE, each with one placeholder, so the total
    // is bound twice.
    c.execute(QStringLiteral("UPDATE ProductFile SET %1 = %2 WHERE %3").arg(column, share, anyDiffers(kind, {column}, {share})),
              {total, total});
}

// Extended codes keep the basic code in their low byte: 517 is 2 * 256 + 5, so the mask leaves 5.
// A state that is not a plain number is never busy.
bool isBusy(const db::SqlError& e)
{
    bool ok = false;
    const int code = e.sqlState().toInt(&ok);
    return ok && (code & 0xff) == 5; // SQLITE_BUSY and its extended codes
}

// Runs `work` in one writing transaction that no other data refresh shares;
// false when another one holds the database. On the embedded kind the
// writing transaction itself is the guard (it holds the only write lock);
// on the server a lock taken for the transaction's length.
template <class Work>
bool inRefreshTransaction(db::Connection& c, Work&& work)
{
    // A retryable failure in attempts 1 to 4 starts over with a new transaction, and the fifth is
    // thrown. `work` may therefore run several times and must not depend on what an earlier
    // attempt left in its captured variables.
    for (int attempt = 1;; ++attempt) {
        std::optional<db::Transaction> tx;
        // Beginning has its own try block because busy means something else here: another writer
        // holds the database, so the caller is told at once instead of retrying.
        try {
            tx.emplace(c);
        } catch (const db::SqlError& e) {
            if (isBusy(e))
                return false;
            throw;
        }
        try {
            // The try form answers immediately instead of waiting. The server releases the lock
            // when the transaction ends, so no path has to unlock it.
            if (c.kind() == db::Kind::Server
                && !db::value::toBool(c.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"),
                                               {QVariant::fromValue(RefreshLockKey)})))
                return false;
            work();
            // The commit is inside the try block so that a conflict reported only at commit is
            // retried too.
            tx->commit();
            return true;
        } catch (const db::SqlError& e) {
            // A concurrent writer of the same rows won: the part runs again.
            if (!e.isRetryable() || attempt >= 5)
                throw;
        }
    }
}

// Spreads the whole run's 0..100 over its steps.
class Steps {
public:
    // Keeps a reference to `progress`, which must outlive this object. The count is at least 1, so
    // a run with no part chosen cannot divide by zero.
    Steps(const RefreshProgress& progress, int count) : progress_(progress), count_(std::max(count, 1)) {}

    // The progress of the next step, whose own 0..100 covers its share.
    RefreshProgress next()
    {
        // The position is fixed by the order of the calls to next(), not by when a step reports,
        // so steps must be taken in the order they run.
        const int index = next_++;
        if (!progress_)
            return {};
        // The function holds a pointer to this object and must not be used after it is gone. With
        // 8 steps, the fourth (index 3) at 50 percent reports (300 + 50) / 8 = 43, and the last at
        // 100 reports 800 / 8 = 100. The answer of `progress` is passed back, so a cancel gets
        // through.
        return [this, index](int percent) {
            return progress_((index * 100 + std::clamp(percent, 0, 100)) / count_);
        };
    }

private:
    const RefreshProgress& progress_;
    int count_;
    int next_ = 0;
};

} // namespace

// Spaces around the number are ignored; empty text, "2.5" or a number beyond int gives none. A
// negative number is accepted, and buildChains then gives up at the first leader that has a staff
// row.
std::optional<int> parseMaxLevels(const QString& text)
{
    bool ok = false;
    const int levels = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(levels) : std::nullopt;
}

// Walks up from each member's leader, collecting codes, then joins them in reverse. If C is led by
// B, B by A and A by TOP, C collects B, A and gets ",A,B," and ",A,B,C,". TOP is tested only after
// a step up, so it is left out there, yet A itself, directly below it, lists TOP.
std::optional<std::vector<StaffChains>> buildChains(const std::vector<StaffLink>& staff, int maxLevels)
{
    QHash<QString, size_t> byCode;
    byCode.reserve(static_cast<qsizetype>(staff.size()));
    for (size_t i = 0; i < staff.size(); ++i) {
        // When two rows share a code the first one given wins. Rows without a code can have chains
        // but are never found as leaders.
        if (staff[i].code && !byCode.contains(*staff[i].code))
            byCode.insert(*staff[i].code, i);
    }
    // No chain without a loop finds more leaders than there are staff rows.
    const qint64 limit = std::min<qint64>(maxLevels, static_cast<qint64>(staff.size()));

    std::vector<StaffChains> chains;
    chains.reserve(staff.size());
    for (const StaffLink& s : staff) {
        QStringList codes; // from the direct leader upwards
        std::optional<QString> current = s.leader;
        for (qint64 found = 0;;) {
            // The code is added before it is looked up, so a leader without a staff row is still
            // listed. A null leader adds an empty code: a member with no leader gets ",,".
            codes << current.value_or(QString());
            const auto row = current ? byCode.constFind(*current) : byCode.constEnd();
            if (row == byCode.constEnd())
                break;
            current = staff[*row].leader;
            // `found` is still the count before this row. With a limit of 10 the first eleven
            // leaders found pass, and the twelfth makes the whole result none, for every member.
            if (found > limit)
                return std::nullopt;
            ++found;
            if (current == TopCode)
                break;
        }
        QString chain = QStringLiteral(",");
        for (auto code = codes.crbegin(); code != codes.crend(); ++code)
            chain += *code + QLatin1Char(',');
        const QString self = chain + s.code.value_or(QString()) + QLatin1Char(',');
        // Both texts are cut separately after being built, so a long chain loses its end: the
        // nearest leaders, and in the second text the member's own code.
        chains.push_back({db::value::cutToWidth(chain, ChainWidth), db::value::cutToWidth(self, ChainWidth)});
    }
    return chains;
}

// Expects an open transaction, which the scratch table needs on the server. Sorting by ID means
// that of two rows with the same code, the one with the lower ID supplies the leader.
bool refreshHierarchy(db::Connection& c, int maxLevels, const RefreshProgress& progress)
{
    report(progress, 0);
    const db::ResultSet staff =
        c.query(QStringLiteral("SELECT ID, staID, LeaderCode, staName FROM StaffFile ORDER BY ID"));
    std::vector<StaffLink> links;
    links.reserve(static_cast<size_t>(staff.rowCount()));
    for (int r = 0; r < staff.rowCount(); ++r)
        links.push_back({optionalText(staff.valueAt(r, 1)), optionalText(staff.valueAt(r, 2))});
    const auto chains = buildChains(links, maxLevels);
    report(progress, 20);
    if (!chains) {
        // Clears instead of keeping the old chains, so staff and customers never show chains that
        // no longer match the leaders.
        clearChains(c);
        return false;
    }
    fillScratch(c, staff, *chains);
    report(progress, 40);
    writeChains(c, progress);
    return true;
}

void refreshCustomerTotals(db::Connection& c)
{
    writeSums(c, QStringLiteral("CustomerFile"), QStringLiteral("cusID"), {"cusYingShou", "cusYiShou", "cusShangQian"},
              QStringLiteral("SalesOrder"), QStringLiteral("sal_cusID"), {"salYingShou", "salYiShou", "salShangQian"},
              2);
}

// Adds up the columns that refreshCustomerTotals stores, so that must run first or the staff
// totals lag one refresh behind.
void refreshStaffTotals(db::Connection& c)
{
    writeSums(c, QStringLiteral("StaffFile"), QStringLiteral("staID"), {"staYingShou", "staYiShou", "staShangQian"},
              QStringLiteral("CustomerFile"), QStringLiteral("cus_staID"),
              {"cusYingShou", "cusYiShou", "cusShangQian"}, 4);
}

void refreshSupplierTotals(db::Connection& c)
{
    writeSums(c, QStringLiteral("SupplierFile"), QStringLiteral("supID"), {"supYingShou", "supYiShou", "supShangQian"},
              QStringLiteral("PurchaseOrder"), QStringLiteral("pur_supID"),
              {"purYingShou", "purYiShou", "purShangQian"}, 4);
}

void refreshProductFigures(db::Connection& c)
{
    // Sales and purchase lines are summed per product separately and only then joined. Joining the
    // lines directly would multiply them: with 2 sales and 3 purchase lines, each sale would count
    // three times.
    const db::Dialect& d = c.dialect();
    const db::Kind kind = c.kind();
    const QString sold = QStringLiteral("COALESCE(sodSalesNumber, 0)");
    // Goes without parentheses into the profit sum below, which works because the product binds
    // tighter than the minus. A line with 3 sold at a cost of 20 and 100 received gives cost 60
    // and profit 40.
    const QString cost = QStringLiteral("%1 * COALESCE(sodCosts, 0)").arg(sold);
    const QString received = QStringLiteral("COALESCE(sodCostsApportionmentYSK, 0)");
    // Each figure's sum over the product's lines, rounded to its column.
    const Sums salesSums{
        {QStringLiteral("outNum"), d.money(QStringLiteral("SUM(%1)").arg(sold), 2)},
        {QStringLiteral("due"), d.money(QStringLiteral("SUM(%1)").arg(lineAmountSql()))},
        {QStringLiteral("received"), d.money(QStringLiteral("SUM(%1)").arg(received))},
        {QStringLiteral("cost"), d.money(QStringLiteral("SUM(%1)").arg(cost))},
        {QStringLiteral("profit"), d.money(QStringLiteral("SUM(%1 - %2)").arg(received, cost))},
    };
    const QString salesGrouped =
        groupedSums(c, QStringLiteral("sold"), QStringLiteral("SalesOrderDetails"), QStringLiteral("sod_proID"), salesSums);
    const QString boughtGrouped =
        groupedSums(c, QStringLiteral("bought"), QStringLiteral("PurchaseOrderDetails"), QStringLiteral("pod_proID"),
                    {{QStringLiteral("inNum"), d.money(QStringLiteral("SUM(COALESCE(podPurchaseNumber, 0))"), 2)}});
    QStringList figures;
    for (const auto& [name, sum] : salesSums)
        figures << QStringLiteral("COALESCE(s.%1, 0) AS %1").arg(name);
    figures << QStringLiteral("COALESCE(b.inNum, 0) AS inNum");
    const QString from = QStringLiteral("ProductFile p LEFT JOIN %1 s ON s.k = p.proID LEFT JOIN %2 b ON b.k = p.proID")
                             .arg(salesGrouped, boughtGrouped);

    // `columns` and `fresh` are matched by position, so proCunNumber takes stock and proShangQian
    // takes outstanding. A change to one list needs the same change in the other.
    const QStringList columns{"proInNumber",  "proOutNumber", "proCunNumber",         "proYingShou",
                              "proYiShou",    "proShangQian", "proCorrespondingCost", "proGrossProfit"};
    const QStringList fresh{"inNum", "outNum", "stock", "due", "received", "outstanding", "cost", "profit"};
    QStringList stored, named, olds;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        stored << QStringLiteral("p.%1 AS old%2").arg(columns[i]).arg(i);
        named << QStringLiteral("%1 AS %2").arg(fresh[i], columns[i]);
        olds << QStringLiteral("old%1").arg(i);
    }
    // Stock and outstanding from the figures as rounded, which is what the
    // columns hold once written.
    const QString changed =
        QStringLiteral("SELECT ID, %1 FROM (SELECT f.*, %2 AS stock, %3 AS outstanding FROM "
                       "(SELECT p.ID, %4, %5 FROM %6%7) f%7) c WHERE %8")
            .arg(named.join(QStringLiteral(", ")), d.money(QStringLiteral("inNum - outNum"), 2),
                 d.money(QStringLiteral("due - received")), stored.join(QStringLiteral(", ")),
                 figures.join(QStringLiteral(", ")), from, fence(kind), anyDiffers(kind, olds, fresh));
    writeChanged(c, QStringLiteral("ProductFile"), columns, changed, {});
    dropGrouped(c, salesGrouped);
    dropGrouped(c, boughtGrouped);

    // The shares are computed from proYiShou and proGrossProfit as stored by the write above, so
    // they come last.
    writeShare(c, QStringLiteral("proYiShouBiLi"), QStringLiteral("proYiShou"));
    writeShare(c, QStringLiteral("proGrossProfitBiLi"), QStringLiteral("proGrossProfit"));
}

DataRefreshResult runDataRefresh(db::Connection& c, const DataRefreshRequest& request,
                                 const RefreshProgress& progress, const std::function<void(RefreshPart)>& partDone)
{
    DataRefreshResult result;
    int maxLevels = 0;
    // Checked before any transaction begins, so bad level text also stops the orders and purchases
    // parts.
    if (request.staff) {
        const auto levels = parseMaxLevels(request.maxLevels);
        if (!levels) {
            result.outcome = DataRefreshOutcome::InvalidLevels;
            return result;
        }
        maxLevels = *levels;
    }
    // The counts must equal the number of next() calls in each part below, or the progress would
    // stop short of 100 or pass it.
    Steps steps(progress, (request.staff ? 1 : 0) + (request.orders ? 4 : 0) + (request.purchases ? 3 : 0));
    report(progress, 0);

    // Called only once inRefreshTransaction has returned true, so a part listed in `done` is
    // already committed.
    const auto finish = [&](RefreshPart part) {
        result.done.push_back(part);
        if (partDone)
            partDone(part);
    };
    if (request.staff) {
        bool complete = false;
        const RefreshProgress step = steps.next();
        if (!inRefreshTransaction(c, [&] { complete = refreshHierarchy(c, maxLevels, step); })) {
            result.outcome = DataRefreshOutcome::AnotherRunning;
            return result;
        }
        // The transaction has been committed by now, with all chains cleared. Staff is not
        // reported as done, and the run ends here.
        if (!complete) {
            result.outcome = DataRefreshOutcome::TooFewLevels;
            return result;
        }
        finish(RefreshPart::Staff);
    }
    if (request.orders) {
        // The steps are taken outside the transaction's work, so a retry reports in the same
        // ranges again instead of using up further steps.
        const RefreshProgress receipts = steps.next(), shares = steps.next(), customers = steps.next(),
                              staff = steps.next();
        if (!inRefreshTransaction(c, [&] {
                refreshReceipts(c, receipts);
                apportionCosts(c, shares);
                refreshCustomerTotals(c);
                report(customers, 100);
                refreshStaffTotals(c);
                report(staff, 100);
            })) {
            result.outcome = DataRefreshOutcome::AnotherRunning;
            return result;
        }
        finish(RefreshPart::Orders);
    }
    if (request.purchases) {
        const RefreshProgress payables = steps.next(), suppliers = steps.next(), products = steps.next();
        // The product figures read the sales lines too, as they stand now; when both parts are
        // chosen, that is after the orders part has committed.
        if (!inRefreshTransaction(c, [&] {
                refreshPayables(c, payables);
                refreshSupplierTotals(c);
                report(suppliers, 100);
                refreshProductFigures(c);
                report(products, 100);
            })) {
            result.outcome = DataRefreshOutcome::AnotherRunning;
            return result;
        }
        finish(RefreshPart::Purchases);
    }
    reportDone(progress);
    return result;
}

} // namespace kx::orders
