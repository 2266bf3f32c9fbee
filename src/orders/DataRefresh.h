#pragma once

#include "db/Connection.h"
#include "orders/ReceiptsRefresh.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kx::orders {

// The data refresh: recomputes from the base records what no window keeps up
// to date (hierarchy chains, order and partner totals, product figures).
// The user says which kinds of editing happened; each kind's steps run in
// one writing transaction, so a failure, a cancel or a killed process keeps
// that kind's previous values whole.

// The three kinds of editing, in the order they run.
enum class RefreshPart {
    Staff,     // hierarchy chains of staff and customers
    Orders,    // receipts refresh, cost apportionment, customer totals, staff totals
    Purchases, // payables refresh, supplier totals, product figures
};

struct DataRefreshRequest {
    bool staff = false;
    bool orders = false;
    bool purchases = false;
    // The most leaders a staff member may have above his direct one, as the
    // user typed it (read only with `staff`).
    QString maxLevels = QStringLiteral("10");
};

enum class DataRefreshOutcome {
    Done,
    // `maxLevels` is no whole number: nothing was changed.
    InvalidLevels,
    // A chain is longer than `maxLevels` allows or loops: every chain of
    // staff and customers is left null and the later parts did not run.
    TooFewLevels,
    // Another data refresh is running on this database: the part that met
    // it and those after it did not run.
    AnotherRunning,
};

struct DataRefreshResult {
    DataRefreshOutcome outcome = DataRefreshOutcome::Done;
    std::vector<RefreshPart> done; // the parts committed, in order
};

// Runs the chosen parts in order. `progress` sees the whole run as 0..100
// (false cancels: the running part rolls back, RefreshCancelled is raised,
// parts before it stay committed); `partDone` hears of each part once it
// is committed. Raises db::DbError when a statement fails; the failing
// part keeps its previous values and later parts do not run.
DataRefreshResult runDataRefresh(db::Connection& connection, const DataRefreshRequest& request,
                                 const RefreshProgress& progress = {},
                                 const std::function<void(RefreshPart)>& partDone = {});

// The level box's text as a number; none when it is no whole number.
std::optional<int> parseMaxLevels(const QString& text);

// The steps, for callers that hold their own transaction (the routines
// above run them inside one). Each is a few set-based statements.

// One staff member's chains, as the hierarchy refresh stores them on his row
// and on his customers' rows.
struct StaffChains {
    QString allLeaderCode;       // ",L1,L2,...,Ln," from the top to the direct leader
    QString allLeaderVsSelfCode; // the same followed by the member's code and a comma
};

// A staff row as the chain rule reads it; a null code or leader is nullopt.
struct StaffLink {
    std::optional<QString> code;
    std::optional<QString> leader;
};

// The chains of every staff row, in the order given, each cut to the 200
// characters the columns hold; none when some chain finds more than
// `maxLevels` + 1 leaders (too deep, or a loop). Leaders are followed until
// "TOP" or a code no staff row holds.
std::optional<std::vector<StaffChains>> buildChains(const std::vector<StaffLink>& staff, int maxLevels);

// Reads the staff table once and writes the chains of every staff row and
// every customer (with the customer's staff name and leader); a customer
// of no staff row gets nulls. On too few levels every chain becomes null
// and the answer is false.
bool refreshHierarchy(db::Connection& connection, int maxLevels, const RefreshProgress& progress = {});

// Σ of the customer's sales orders' three totals (0 without orders).
void refreshCustomerTotals(db::Connection& connection);
// Σ of the staff member's own customers' three totals (not his subordinates').
void refreshStaffTotals(db::Connection& connection);
// Σ of the supplier's purchase orders' three totals.
void refreshSupplierTotals(db::Connection& connection);
// Sold, bought and in-stock quantities, receivable, received, outstanding,
// cost and gross profit (on what was received) of every product from its
// sales and purchase lines, then each product's share of all received
// amounts and of all gross profit in percent (0 when the sum is 0).
void refreshProductFigures(db::Connection& connection);

} // namespace kx::orders
