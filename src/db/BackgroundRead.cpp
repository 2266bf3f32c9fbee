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
    bool unavailable = false;           // the database cannot be opened twice
    std::thread thread;
    bool stop = false;
    bool busy = false; // the thread is reading
    int generation = 0;
    // The read of `generation` and, once `finished`, its outcome.
    Job job;
    Delivered delivered;
    Failed failed;
    bool finished = false;
    bool readHere = false; // finish() runs the job on the first connection
    QString error;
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

void BackgroundRead::run(Job job, Delivered delivered, Failed failed)
{
    State& s = *state_;
    {
        // The running read is of an older generation from here on.
        std::lock_guard lock(s.mutex);
        ++s.generation;
    }
    stopRunning();
    int generation;
    {
        std::lock_guard lock(s.mutex);
        generation = s.generation;
        s.job = std::move(job);
        s.delivered = std::move(delivered);
        s.failed = std::move(failed);
        s.error.clear();
        s.readHere = s.unavailable;
        s.finished = s.readHere;
        s.busy = !s.readHere;
    }
    if (s.readHere) {
        finish();
        return;
    }
    s.thread = std::thread([this, &s, generation] {
        const auto wanted = [&] {
            std::lock_guard lock(s.mutex);
            return !s.stop && s.generation == generation;
        };
        QString error;
        bool readHere = false;
        // An interrupt sent to an earlier read can reach this one's first
        // statement; a read that is still wanted then simply runs again.
        for (int attempt = 0; attempt < 3 && wanted(); ++attempt) {
            try {
                if (!s.reader) {
                    std::unique_ptr<Connection> opened = connection_.openAnother();
                    std::lock_guard lock(s.mutex);
                    s.reader = std::move(opened);
                    s.unavailable = !s.reader;
                }
                readHere = !s.reader;
                if (!readHere)
                    s.job(*s.reader);
                error.clear();
                break;
            } catch (const SqlError& e) {
                error = QString::fromUtf8(e.what());
                if (!e.isInterrupted())
                    break;
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                break;
            }
        }
        {
            std::lock_guard lock(s.mutex);
            s.busy = false;
            if (s.stop || s.generation != generation)
                return;
            s.error = error;
            s.readHere = readHere;
            s.finished = true;
        }
        QMetaObject::invokeMethod(this, [self = QPointer<BackgroundRead>(this)] {
            if (self)
                self->finish();
        }, Qt::QueuedConnection);
    });
}

void BackgroundRead::start(std::vector<BoundSql> statements, Done done, Failed failed)
{
    auto results = std::make_shared<std::vector<ResultSet>>();
    run(
        [results, statements = std::move(statements)](Connection& reader) {
            results->clear();
            for (const BoundSql& q : statements)
                results->push_back(reader.query(q.sql, q.params));
        },
        [results, done = std::move(done)] {
            if (done)
                done(*results);
        },
        std::move(failed));
}

bool BackgroundRead::wait()
{
    if (state_->thread.joinable())
        state_->thread.join();
    return finish();
}

// Hands the answer over once, on this object's thread; the callbacks run
// outside the lock, so they may start the next read.
bool BackgroundRead::finish()
{
    State& s = *state_;
    Job job;
    Delivered delivered;
    Failed failed;
    QString error;
    bool readHere;
    {
        std::lock_guard lock(s.mutex);
        if (!s.finished || (!s.delivered && !s.failed))
            return false;
        job = std::move(s.job);
        delivered = std::move(s.delivered);
        failed = std::move(s.failed);
        s.job = {};
        s.delivered = {};
        s.failed = {};
        error = s.error;
        readHere = s.readHere;
    }
    if (readHere) {
        try {
            job(connection_);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        if (failed)
            failed(error);
    } else if (delivered) {
        delivered();
    }
    return true;
}

} // namespace kx::db
