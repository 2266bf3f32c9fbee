#pragma once

#include "db/ListStatement.h"
#include "db/ResultSet.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace kx::db {

// Reads on a second connection to the same database on a worker thread, for
// answers a window can show a moment later (the key list of a long list,
// the distinct values of a drop-down over a large table) without keeping
// input waiting. The answer arrives on this object's thread. Without a
// second connection the read runs there, on the first connection.
class BackgroundRead : public QObject {
    Q_OBJECT

public:
    // Runs on the worker thread with its connection; it may run again from
    // the start when an interrupt meant for an earlier read reached it.
    using Job = std::function<void(Connection& reader)>;
    using Delivered = std::function<void()>;
    using Done = std::function<void(const std::vector<ResultSet>& results)>;
    using Failed = std::function<void(const QString& message)>;

    explicit BackgroundRead(Connection& connection, QObject* parent = nullptr);
    ~BackgroundRead() override; // stops a running read and waits for its thread

    // Runs `job`; `delivered` is called when it is over, `failed` instead
    // when it raised. A new read stops and drops one still running.
    void run(Job job, Delivered delivered, Failed failed = {});
    // Reads the statements in order; `done` gets their results.
    void start(std::vector<BoundSql> statements, Done done, Failed failed = {});
    // Blocks until the running read is over and hands its answer over;
    // false when there was nothing to hand over.
    bool wait();

private:
    struct State;
    bool finish();
    void stopRunning();

    Connection& connection_;
    std::unique_ptr<State> state_;
};

} // namespace kx::db
