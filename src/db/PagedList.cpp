/*
 * Serves a long ordered list from a vector of keys and a small cache of rows. start() reads the
 * first page synchronously and leaves the remaining keys and any sums to the background reader;
 * value() turns a row number into a key and brings in that row's page when the key is not cached.
 * Page numbers mean something only against the current keys_, so code that replaces keys_ must
 * also reset the page bookkeeping. generation_ ties each background result to the start() that
 * asked for it. Nothing is read before setStatement().
 */
#include "db/PagedList.h"

#include <algorithm>
#include <memory>

namespace kx::db {

PagedList::PagedList(Connection& connection, QObject* parent) : QObject(parent), connection_(connection) {}

// The callbacks handed to the reader capture `this` and write to the members, so none may run once
// these are being destroyed.
PagedList::~PagedList()
{
    reader_.reset(); // stops the reader before the list goes
}

int PagedList::columnIndex(const QString& name) const
{
    return columnIndex_.value(name.toLower(), -1);
}

void PagedList::setStatement(ListStatement statement)
{
    statement_ = std::move(statement);
    sql_ = std::make_unique<ListSql>(connection_.dialect(), statement_);
    // Set before start(), so that after a failed first read refresh() can still try the same
    // statement again.
    active_ = true;
    start(false);
}

void PagedList::refresh()
{
    if (active_)
        start(true);
}

void PagedList::start(bool keepKeys)
{
    // Results of background reads begun earlier carry the old number and are dropped when they
    // arrive.
    ++generation_;
    error_.clear();
    const BoundSql first = sql_->firstRows(PageRows);
    ResultSet rs;
    try {
        rs = connection_.query(first.sql, first.params);
    } catch (...) {
        keys_.clear();
        forgetRows();
        // Nothing more will come for this statement; with either flag false, waitUntilComplete()
        // would go on waiting on the reader.
        keysComplete_ = totalsReady_ = true;
        totals_ = {};
        emit rowsReset();
        throw;
    }

    columns_ = rs.columnNames();
    columnIndex_.clear();
    // Filled from the last column to the first, so that of two columns with the same name the
    // first one wins.
    for (int c = columns_.size() - 1; c >= 0; --c)
        columnIndex_.insert(columns_[c].toLower(), c);
    keyColumn_ = columnIndex(statement_.key);
    if (keyColumn_ < 0)
        throw DbError(QStringLiteral("列表缺少键列 %1").arg(statement_.key));

    forgetRows();
    cacheRows(rs);
    std::vector<qint64> firstKeys;
    firstKeys.reserve(static_cast<size_t>(rs.rowCount()));
    for (int r = 0; r < rs.rowCount(); ++r)
        firstKeys.push_back(value::toInt64(rs.valueAt(r, keyColumn_)));

    // A short page proves the end was reached: 120 rows are the whole list, while exactly 200 may
    // have more behind them and cost a key read.
    const bool all = rs.rowCount() < PageRows;
    // On a refresh keysComplete_ stays true beside the old keys, so this flag alone makes
    // waitUntilComplete() wait for the new ones.
    totalsReady_ = false;
    // Old keys are worth keeping only if they were complete. When they are kept, no page is marked
    // as loaded, because the rows just read need not be those of the old first page.
    if (all || !keepKeys || !keysComplete_) {
        keys_ = std::move(firstKeys);
        keysComplete_ = all;
        loadedPages_.insert(0);
        pageOrder_.push_back(0);
    }
    // else: the old keys stay until the new ones arrive; rows are read anew by key.

    // Without sums the count is the number of keys: the key list is read on
    // the same condition, so a second scan of the table would only repeat it.
    countFromKeys_ = statement_.sums.isEmpty();
    if (all && countFromKeys_) {
        totals_ = {static_cast<qint64>(keys_.size()), {}};
        totalsReady_ = true;
    } else {
        startBackground(!all, !countFromKeys_);
    }
    emit rowsReset();
    if (totalsReady_)
        emit totalsChanged();
}

void PagedList::startBackground(bool needKeys, bool needTotals)
{
    // Made at first need: a list without sums that fits in its first page never gets a reader.
    if (!reader_)
        reader_ = std::make_unique<BackgroundRead>(connection_);
    if (needKeys)
        readKeys(needTotals);
    else if (needTotals)
        readTotals();
}

// The keys first, for the scroll range; the totals after them.
void PagedList::readKeys(bool thenTotals)
{
    auto keys = std::make_shared<std::vector<qint64>>();
    const int generation = generation_;
    // The work takes a copy of the statement and shares only the key vector with the callback, so
    // it touches no member of the list while the list goes on being used.
    reader_->run(
        [keys, statement = statement_](Connection& reader) {
            // queryKeys() appends, so a repeated run of this work would otherwise double the keys.
            keys->clear();
            const BoundSql q = ListSql(reader.dialect(), statement).keys();
            reader.queryKeys(q.sql, q.params, *keys);
        },
        [this, keys, generation, thenTotals] {
            if (generation != generation_)
                return;
            applyKeys(std::move(*keys));
            if (thenTotals)
                readTotals();
        },
        [this, generation](const QString& message) { backgroundFailed(generation, message); });
}

void PagedList::readTotals()
{
    auto totals = std::make_shared<ResultSet>();
    const int generation = generation_;
    reader_->run(
        [totals, statement = statement_](Connection& reader) {
            const BoundSql q = ListSql(reader.dialect(), statement).totals();
            *totals = reader.query(q.sql, q.params);
        },
        [this, totals, generation] {
            if (generation == generation_)
                applyTotals(*totals);
        },
        [this, generation](const QString& message) { backgroundFailed(generation, message); });
}

// The list keeps what it shows; nothing waits for the missing parts.
void PagedList::backgroundFailed(int generation, const QString& message)
{
    if (generation != generation_)
        return;
    // Here the flags say that no more will arrive, which ends the loop in waitUntilComplete(). The
    // generation test above keeps an outdated failure from ending the wait for a newer read.
    keysComplete_ = totalsReady_ = true;
    fail(message);
}

void PagedList::waitUntilComplete()
{
    // Each wait hands one read over; the keys' hand-over starts the totals'.
    while (active_ && !(keysComplete_ && totalsReady_) && reader_ && reader_->wait()) {
    }
}

void PagedList::applyKeys(std::vector<qint64> keys)
{
    keys_ = std::move(keys);
    keysComplete_ = true;
    // The rows in memory are kept by key; which pages they fill is known
    // again only for the first one, which the first read brought.
    pageOrder_.clear();
    loadedPages_.clear();
    std::unordered_map<qint64, QVariantList> kept;
    const size_t first = std::min(keys_.size(), static_cast<size_t>(PageRows));
    // Stays true only if each key of the new first page has its row in memory. A row added between
    // the two reads makes it false; the page is then left unmarked, and value() fetches just the
    // missing rows.
    bool whole = true;
    for (size_t i = 0; i < first; ++i) {
        auto it = rows_.find(keys_[i]);
        if (it == rows_.end()) {
            whole = false;
            continue;
        }
        kept.insert(std::move(*it));
    }
    rows_ = std::move(kept);
    if (whole && first > 0) {
        loadedPages_.insert(0);
        pageOrder_.push_back(0);
    }
    emit rowsReset();
    if (countFromKeys_) {
        totals_ = {static_cast<qint64>(keys_.size()), {}};
        totalsReady_ = true;
        emit totalsChanged();
    }
}

void PagedList::applyTotals(const ResultSet& rs)
{
    // Column 0 is the count and the columns after it are the sums, in the order of
    // ListStatement::sums.
    totals_ = {};
    if (rs.rowCount() > 0) {
        totals_.count = value::toInt64(rs.valueAt(0, 0));
        for (int c = 1; c < rs.columnCount(); ++c)
            totals_.sums << value::toCurrency(rs.valueAt(0, c));
    }
    totalsReady_ = true;
    emit totalsChanged();
}

void PagedList::fail(const QString& message)
{
    error_ = message;
    emit failed(message);
}

void PagedList::forgetRows()
{
    rows_.clear();
    pageOrder_.clear();
    loadedPages_.clear();
}

void PagedList::cacheRows(const ResultSet& rs)
{
    for (int r = 0; r < rs.rowCount(); ++r)
        rows_[value::toInt64(rs.valueAt(r, keyColumn_))] = rs.row(r);
}

void PagedList::loadPage(int page)
{
    // With 450 keys, page 2 covers the indexes 400 to 449; page 3 would begin at 600 and is
    // ignored.
    const size_t begin = static_cast<size_t>(page) * PageRows;
    const size_t end = std::min(keys_.size(), begin + PageRows);
    if (begin >= end)
        return;
    std::vector<qint64> wanted;
    for (size_t i = begin; i < end; ++i) {
        if (!rows_.count(keys_[i]))
            wanted.push_back(keys_[i]);
    }
    if (!wanted.empty()) {
        const BoundSql q = sql_->rowsOfKeys(wanted);
        cacheRows(connection_.query(q.sql, q.params));
    }
    // Marked only after the query succeeded, so a page whose read raised an error is tried again
    // at the next request.
    loadedPages_.insert(page);
    pageOrder_.push_back(page);
    // Pages leave in the order they were loaded, not by last use: loading a 33rd page drops the
    // first. The new page is at the back and so survives its own loading.
    while (pageOrder_.size() > static_cast<size_t>(CachedPages)) {
        const int old = pageOrder_.front();
        pageOrder_.pop_front();
        loadedPages_.erase(old);
        const size_t from = static_cast<size_t>(old) * PageRows;
        const size_t to = std::min(keys_.size(), from + PageRows);
        for (size_t i = from; i < to; ++i)
            rows_.erase(keys_[i]);
    }
}

QVariant PagedList::value(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size())
        return {};
    const qint64 key = keys_[static_cast<size_t>(row)];
    auto it = rows_.find(key);
    if (it == rows_.end()) {
        const int page = row / PageRows;
        // Without this test every repaint would query again for a row that no longer exists.
        if (loadedPages_.count(page))
            return {}; // read with its page and gone since: removed elsewhere
        try {
            loadPage(page);
        } catch (const std::exception& e) {
            // A grid asks from its paint code, where nothing may be thrown.
            fail(QString::fromUtf8(e.what()));
            return {};
        }
        it = rows_.find(key);
        if (it == rows_.end())
            return {};
    }
    return it->second.value(column);
}

QVariant PagedList::value(int row, const QString& column)
{
    // An unknown name becomes -1, which the range test of the other overload turns into a null
    // value.
    return value(row, columnIndex(column));
}

int PagedList::rowOfKey(qint64 key) const
{
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
}

std::optional<qint64> PagedList::findKey(const QString& column, const QVariant& wanted, LocateOptions options) const
{
    if (!active_)
        return std::nullopt;
    // The search runs in the database, so the key found may not be in keys_ yet; rowOfKey() then
    // gives -1 for it.
    const BoundSql q = sql_->firstKeyWhere(column, wanted, options.partialKey);
    const ResultSet rs = connection_.query(q.sql, q.params);
    if (rs.isEmpty())
        return std::nullopt;
    return value::toInt64(rs.valueAt(0, 0));
}

void PagedList::reloadRow(qint64 key)
{
    if (!active_)
        return;
    const BoundSql q = sql_->rowOfKey(key);
    const ResultSet rs = connection_.query(q.sql, q.params);
    // keys_ is left alone in both cases, so no row moves: a deleted row keeps its place and shows
    // null values once its page counts as loaded.
    if (rs.isEmpty())
        rows_.erase(key);
    else
        cacheRows(rs);
    const int row = rowOfKey(key);
    if (row >= 0)
        emit rowReloaded(row);
}

} // namespace kx::db
