#pragma once

#include "db/ListStatement.h"
#include "db/ResultSet.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace kx::db {

// Statements read on a second connection to the same database on a worker
// thread, for answers a window can show a moment later (the distinct values
// of a drop-down over a large table) without keeping input waiting. The
// answer arrives on this object's thread. Without a second connection the
// statements run at once on the first.
class BackgroundRead : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const std::vector<ResultSet>& results)>;
    using Failed = std::function<void(const QString& message)>;

    explicit BackgroundRead(Connection& connection, QObject* parent = nullptr);
    ~BackgroundRead() override; // stops a running read and waits for its thread

    // Reads the statements in order; `done` gets their results. A new
    // start() drops the answer of an earlier one still running.
    void start(std::vector<BoundSql> statements, Done done, Failed failed = {});
    // Blocks until the running read is over and hands its answer over.
    void wait();

private:
    struct State;
    void finish();
    void stopRunning();

    Connection& connection_;
    std::unique_ptr<State> state_;
};

} // namespace kx::db
