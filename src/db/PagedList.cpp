#include "db/PagedList.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace kx::db {

// What the worker thread is asked to read.
struct PagedList::Job {
    int generation = 0;
    ListStatement statement;
    bool needKeys = false;
    bool needTotals = false;
};

// The worker thread and its own connection, opened on first use and kept
// for the list's life. Results are handed over under the mutex and the
// list is told through a queued call, so only the window's thread touches
// the list itself.
struct PagedList::Worker {
    struct Result {
        int generation = -1;
        bool needKeys = false;
        bool needTotals = false;
        bool hasKeys = false;
        std::vector<qint64> keys;
        bool hasTotals = false;
        ResultSet totals;
        QString error;
        bool unavailable = false; // no second connection: the list reads itself
        bool finished = false;
    };

    explicit Worker(PagedList* owner) : owner(owner), main(owner->connection_) {}

    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
            pending.reset();
        }
        // An interrupt only stops a statement that is running, so it is sent
        // again until the job has noticed: one sent while a statement was
        // about to start would be lost.
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (running < 0)
                    break;
                if (reader)
                    reader->interrupt();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void request(Job job)
    {
        {
            std::lock_guard lock(mutex);
            latest = job.generation;
            result = {};
            result.generation = job.generation;
            result.needKeys = job.needKeys;
            result.needTotals = job.needTotals;
            // The running job is of an older statement: stop it.
            if (running >= 0 && running != job.generation && reader)
                reader->interrupt();
            pending = std::move(job);
        }
        wake.notify_all();
        if (!thread.joinable())
            thread = std::thread([this] { loop(); });
    }

    // Blocks until the job of `generation` has finished.
    void waitFor(int generation)
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return stop || (result.generation == generation && result.finished); });
    }

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || pending.has_value(); });
                if (stop)
                    return;
                job = std::move(*pending);
                pending.reset();
                running = job.generation;
            }
            run(job);
            std::lock_guard lock(mutex);
            running = -1;
        }
    }

    void run(const Job& job)
    {
        // An interrupt meant for an older job can reach the next one's
        // statement; a job that is still wanted is then simply run again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                if (!openReader()) {
                    publish(job.generation, [](Result& r) { r.unavailable = true; r.finished = true; });
                    return;
                }
                ListSql sql(reader->dialect(), job.statement);
                // An interrupt only reaches a running statement: a job dropped
                // while its connection was being opened stops here.
                if (!stillWanted(job.generation))
                    return;
                if (job.needKeys) {
                    std::vector<qint64> keys;
                    const BoundSql q = sql.keys();
                    reader->queryKeys(q.sql, q.params, keys);
                    if (!publish(job.generation, [&](Result& r) { r.keys = std::move(keys); r.hasKeys = true; }))
                        return;
                }
                if (job.needTotals && stillWanted(job.generation)) {
                    const BoundSql q = sql.totals();
                    ResultSet totals = reader->query(q.sql, q.params);
                    if (!publish(job.generation, [&](Result& r) { r.totals = std::move(totals); r.hasTotals = true; }))
                        return;
                }
                publish(job.generation, [](Result& r) { r.finished = true; });
                return;
            } catch (const SqlError& e) {
                if (e.isInterrupted() && stillWanted(job.generation))
                    continue;
                const QString message = QString::fromUtf8(e.what());
                publish(job.generation, [&](Result& r) { r.error = message; r.finished = true; });
                return;
            } catch (const std::exception& e) {
                const QString message = QString::fromUtf8(e.what());
                publish(job.generation, [&](Result& r) { r.error = message; r.finished = true; });
                return;
            }
        }
        publish(job.generation, [](Result& r) { r.error = QStringLiteral("读取被中断"); r.finished = true; });
    }

    bool openReader()
    {
        if (reader)
            return true;
        if (unavailable)
            return false;
        std::unique_ptr<Connection> opened = main.openAnother();
        std::lock_guard lock(mutex);
        if (!opened) {
            unavailable = true;
            return false;
        }
        reader = std::move(opened);
        return true;
    }

    bool stillWanted(int generation)
    {
        std::lock_guard lock(mutex);
        return !stop && latest == generation;
    }

    // Hands a part of the result over when its job is still the latest;
    // false when it is not (the job stops).
    template <class Fill>
    bool publish(int generation, Fill fill)
    {
        {
            std::lock_guard lock(mutex);
            if (stop || latest != generation)
                return false;
            fill(result);
        }
        done.notify_all();
        QMetaObject::invokeMethod(owner, [list = QPointer<PagedList>(owner)] {
            if (list)
                list->deliver();
        }, Qt::QueuedConnection);
        return true;
    }

    PagedList* owner;
    Connection& main;
    std::unique_ptr<Connection> reader;
    bool unavailable = false;

    std::mutex mutex;
    std::condition_variable wake; // a job or stop
    std::condition_variable done; // a result part
    std::optional<Job> pending;
    int latest = -1;
    int running = -1;
    bool stop = false;
    Result result;
    std::thread thread;
};

PagedList::PagedList(Connection& connection, QObject* parent) : QObject(parent), connection_(connection) {}

PagedList::~PagedList()
{
    worker_.reset(); // joins the thread before the list goes
}

int PagedList::columnIndex(const QString& name) const
{
    return columnIndex_.value(name.toLower(), -1);
}

void PagedList::setStatement(ListStatement statement)
{
    statement_ = std::move(statement);
    sql_ = std::make_unique<ListSql>(connection_.dialect(), statement_);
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
    ++generation_;
    error_.clear();
    const BoundSql first = sql_->firstRows(PageRows);
    ResultSet rs;
    try {
        rs = connection_.query(first.sql, first.params);
    } catch (...) {
        keys_.clear();
        forgetRows();
        keysComplete_ = totalsReady_ = true;
        totals_ = {};
        emit rowsReset();
        throw;
    }

    columns_ = rs.columnNames();
    columnIndex_.clear();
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

    const bool all = rs.rowCount() < PageRows;
    totalsReady_ = false;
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
    if (!worker_)
        worker_ = std::make_unique<Worker>(this);
    worker_->request({generation_, statement_, needKeys, needTotals});
}

void PagedList::deliver()
{
    if (!worker_)
        return;
    Worker::Result taken;
    {
        std::lock_guard lock(worker_->mutex);
        Worker::Result& r = worker_->result;
        if (r.generation != generation_)
            return;
        taken.generation = r.generation;
        taken.needKeys = r.needKeys;
        taken.needTotals = r.needTotals;
        taken.unavailable = r.unavailable;
        taken.error = r.error;
        taken.finished = r.finished;
        if (r.hasKeys) {
            taken.keys = std::move(r.keys);
            taken.hasKeys = true;
            r.hasKeys = false;
        }
        if (r.hasTotals) {
            taken.totals = std::move(r.totals);
            taken.hasTotals = true;
            r.hasTotals = false;
        }
        r.error.clear();
        r.unavailable = false;
    }
    if (taken.hasKeys)
        applyKeys(std::move(taken.keys));
    if (taken.hasTotals)
        applyTotals(taken.totals);
    if (taken.unavailable)
        runHere(taken.needKeys && !keysComplete_, taken.needTotals && !totalsReady_);
    if (!taken.error.isEmpty()) {
        // The list keeps what it shows; nothing waits for the missing parts.
        keysComplete_ = totalsReady_ = true;
        fail(taken.error);
    }
}

// Without a second connection (a database that cannot be opened twice)
// the list reads its keys and totals itself.
void PagedList::runHere(bool needKeys, bool needTotals)
{
    try {
        if (needKeys) {
            std::vector<qint64> keys;
            const BoundSql q = sql_->keys();
            connection_.queryKeys(q.sql, q.params, keys);
            applyKeys(std::move(keys));
        }
        if (needTotals) {
            const BoundSql q = sql_->totals();
            applyTotals(connection_.query(q.sql, q.params));
        }
    } catch (const std::exception& e) {
        keysComplete_ = totalsReady_ = true;
        fail(QString::fromUtf8(e.what()));
    }
}

void PagedList::waitUntilComplete()
{
    if (!active_ || (keysComplete_ && totalsReady_) || !worker_)
        return;
    worker_->waitFor(generation_);
    deliver();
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
    loadedPages_.insert(page);
    pageOrder_.push_back(page);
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
    if (rs.isEmpty())
        rows_.erase(key);
    else
        cacheRows(rs);
    const int row = rowOfKey(key);
    if (row >= 0)
        emit rowReloaded(row);
}

} // namespace kx::db
