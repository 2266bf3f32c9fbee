#include "db/BackgroundRead.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <mutex>
#include <thread>

namespace kx::db {

struct BackgroundRead::State {
    std::mutex mutex;
    std::unique_ptr<Connection> reader; // opened on the first read, kept
    bool unavailable = false;
    std::thread thread;
    bool stop = false;
    bool busy = false; // the thread is reading
    int generation = 0;
    // The answer of `generation`, once there.
    bool finished = false;
    std::vector<ResultSet> results;
    QString error;
    bool readHere = false; // no second connection: finish() reads on the first
    std::vector<BoundSql> statements;
    Done done;
    Failed failed;
};

BackgroundRead::BackgroundRead(Connection& connection, QObject* parent)
    : QObject(parent), connection_(connection), state_(std::make_unique<State>())
{
}

BackgroundRead::~BackgroundRead()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    stopRunning();
}

// Interrupts the running read until it has noticed (an interrupt only stops
// a statement that is running, so one sent just before the next statement
// starts would be lost), then waits for its thread.
void BackgroundRead::stopRunning()
{
    State& s = *state_;
    for (;;) {
        {
            std::lock_guard lock(s.mutex);
            if (!s.busy)
                break;
            if (s.reader)
                s.reader->interrupt();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (s.thread.joinable())
        s.thread.join();
}

void BackgroundRead::start(std::vector<BoundSql> statements, Done done, Failed failed)
{
    State& s = *state_;
    {
        // The running read is of an older generation from here on.
        std::lock_guard lock(s.mutex);
        ++s.generation;
    }
    stopRunning();
    {
        std::lock_guard lock(s.mutex);
        s.finished = false;
        s.results.clear();
        s.error.clear();
        s.done = std::move(done);
        s.failed = std::move(failed);
        s.statements = statements;
        s.readHere = s.unavailable;
    }
    if (s.readHere) {
        s.finished = true;
        finish();
        return;
    }
    const int generation = s.generation;
    s.busy = true;
    s.thread = std::thread([this, &s, generation, statements = std::move(statements)] {
        const auto wanted = [&] {
            std::lock_guard lock(s.mutex);
            return !s.stop && s.generation == generation;
        };
        std::vector<ResultSet> results;
        QString error;
        bool fallBack = false;
        try {
            if (!s.reader) {
                std::unique_ptr<Connection> opened = connection_.openAnother();
                std::lock_guard lock(s.mutex);
                if (opened)
                    s.reader = std::move(opened);
                else
                    fallBack = s.unavailable = true;
            }
            if (!fallBack) {
                for (const BoundSql& q : statements) {
                    if (!wanted())
                        break;
                    results.push_back(s.reader->query(q.sql, q.params));
                }
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard lock(s.mutex);
            s.busy = false;
            if (s.stop || s.generation != generation)
                return;
            s.results = std::move(results);
            s.error = error;
            s.readHere = fallBack;
            s.finished = true;
        }
        QMetaObject::invokeMethod(this, [self = QPointer<BackgroundRead>(this)] {
            if (self)
                self->finish();
        }, Qt::QueuedConnection);
    });
}

void BackgroundRead::wait()
{
    if (state_->thread.joinable())
        state_->thread.join();
    finish();
}

// Hands the answer over once, on this object's thread.
void BackgroundRead::finish()
{
    State& s = *state_;
    Done done;
    Failed failed;
    std::vector<ResultSet> results;
    QString error;
    {
        std::lock_guard lock(s.mutex);
        if (!s.finished || (!s.done && !s.failed))
            return;
        done = std::move(s.done);
        failed = std::move(s.failed);
        s.done = {};
        s.failed = {};
        results = std::move(s.results);
        error = s.error;
        if (s.readHere) {
            // The database cannot be opened twice: read on the first connection.
            try {
                for (const BoundSql& q : s.statements)
                    results.push_back(connection_.query(q.sql, q.params));
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        }
    }
    if (!error.isEmpty()) {
        if (failed)
            failed(error);
        return;
    }
    if (done)
        done(results);
}

} // namespace kx::db
