#pragma once

#include "db/Connection.h"

#include <utility>

namespace kx::db {

// Scoped transaction: rolls back on destruction unless commit() succeeded.
// When the outermost COMMIT fails, the connection has rolled back and left
// the transaction; commit() rethrows and the guard is over.
// On the embedded kind a writing transaction starts with BEGIN IMMEDIATE so a
// second program instance waits for the lock instead of failing midway.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool forWriting = true);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return active_; }

private:
    Connection& connection_;
    int level_ = 0; // the connection's depth inside this transaction
    bool active_ = true;
};

// Runs `work` inside a writing transaction, running it again when a
// concurrent server transaction made it fail with a serialization failure or
// a deadlock, in a statement or at COMMIT. Nested in another transaction it
// never runs again: the outer one decides. Returns what `work` returns.
template <class Work>
auto inTransaction(Connection& connection, Work&& work, int attempts = 5)
{
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(connection);
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                tx.commit();
                return;
            } else {
                auto result = work();
                tx.commit();
                return result;
            }
        } catch (const SqlError& e) {
            if (!e.isRetryable() || attempt >= attempts || connection.transactionDepth() > 0)
                throw;
        }
    }
}

} // namespace kx::db
