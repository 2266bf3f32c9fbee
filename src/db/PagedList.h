#pragma once

#include "db/BackgroundRead.h"
#include "db/ListStatement.h"
#include "db/ResultSet.h"
#include "text/Currency.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kx::db {

// The rows of a list a user browses, read as they are shown instead of all
// at once. The first page is read at once on the list's connection; the
// ordered keys, the row count and the totals are read on a second
// connection on a worker thread and arrive a moment later (rowsReset,
// totalsChanged), so a table of a million rows opens as fast as one of a
// hundred and memory follows what is shown. A row is read by key with the
// rest of its page when first shown; the oldest pages are dropped again.
class PagedList : public QObject {
    Q_OBJECT

public:
    static constexpr int PageRows = 200;
    static constexpr int CachedPages = 32;

    struct Totals {
        qint64 count = 0;
        QList<Currency> sums; // one per ListStatement::sums column
    };

    explicit PagedList(Connection& connection, QObject* parent = nullptr);
    ~PagedList() override;

    Connection& connection() const { return connection_; }

    // Shows the rows of a new statement: its first page at once. Raises
    // DbError when that page cannot be read (the list is then empty).
    void setStatement(ListStatement statement);
    const ListStatement& statement() const { return statement_; }
    // Reads the statement again: rows changed or added elsewhere show. Until
    // the new keys are in, the old ones stay, so the row count and the
    // scroll range do not jump back to the first page.
    void refresh();
    // Reads one row again by key (after it was posted); it stays in its place.
    void reloadRow(qint64 key);

    const QStringList& columnNames() const { return columns_; }
    // -1 when the rows have no such column (any case).
    int columnIndex(const QString& name) const;

    // The rows known: all of them once complete(), before that the first page.
    int rowCount() const { return static_cast<int>(keys_.size()); }
    // The key list is in (always so when the first page held every row).
    bool complete() const { return keysComplete_; }
    bool totalsReady() const { return totalsReady_; }
    // Totals of the whole list: the sums by one aggregate statement on the
    // list's condition, the count with them (or, without sums, the number of
    // keys read on that condition); valid once totalsReady().
    const Totals& totals() const { return totals_; }
    // Blocks until the key list and the totals are in (export, tests).
    void waitUntilComplete();

    // A value of a row, read with its page when not in memory. A row removed
    // by someone else since the keys were read gives null values.
    QVariant value(int row, int column);
    QVariant value(int row, const QString& column);
    qint64 keyAt(int row) const { return keys_.at(static_cast<size_t>(row)); }
    // The row of a key among those known now; -1 when absent.
    int rowOfKey(qint64 key) const;
    // The key of the first row (in order) whose column equals `wanted`, or
    // begins with it, case-insensitively, when options.partialKey; found in
    // SQL among all rows, not only those in memory.
    std::optional<qint64> findKey(const QString& column, const QVariant& wanted, LocateOptions options = {}) const;

    // The text of the last failure of a background read; empty when none.
    const QString& lastError() const { return error_; }

signals:
    // The keys were replaced: rowCount(), keyAt() and every row changed.
    void rowsReset();
    // One row was read again.
    void rowReloaded(int row);
    void totalsChanged();
    // A read failed; the list keeps what it had.
    void failed(const QString& message);

private:

    void start(bool keepKeys);
    void startBackground(bool needKeys, bool needTotals);
    void readKeys(bool thenTotals);
    void readTotals();
    void backgroundFailed(int generation, const QString& message);
    void applyKeys(std::vector<qint64> keys);
    void applyTotals(const ResultSet& rs);
    void loadPage(int page);
    void cacheRows(const ResultSet& rs);
    void forgetRows();
    void fail(const QString& message);

    Connection& connection_;
    ListStatement statement_;
    std::unique_ptr<ListSql> sql_;
    bool active_ = false;
    int generation_ = 0;

    QStringList columns_;
    QHash<QString, int> columnIndex_; // lower-case name -> column
    int keyColumn_ = -1;

    std::vector<qint64> keys_;
    bool keysComplete_ = false;
    bool totalsReady_ = false;
    bool countFromKeys_ = false; // no sums: the count is the number of keys
    Totals totals_;
    QString error_;

    std::unordered_map<qint64, QVariantList> rows_;
    std::deque<int> pageOrder_; // loaded pages, oldest first
    std::unordered_set<int> loadedPages_;

    std::unique_ptr<BackgroundRead> reader_; // keys and totals on a second connection
};

} // namespace kx::db
