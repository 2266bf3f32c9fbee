#pragma once

#include "db/Connection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kx::test {

// A fresh database of either kind for one test.
//  - Embedded: a SQLCipher file in a private temporary folder.
//  - Server: a new database on the PostgreSQL server that libpq's
//    environment names (PGHOST, PGPORT, PGUSER); the test command starts a
//    private cluster for it. No server means the test fails, never skips.
class FreshDatabase {
public:
    enum class Content { Empty, Schema, SchemaAndReservedRows };

    FreshDatabase(db::Kind kind, Content content, const QString& password = {});
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    db::Connection& connection() { return *connection_; }
    // Parameters that open another connection to the same database.
    const db::ConnectionParams& params() const { return params_; }
    db::Kind kind() const { return params_.kind; }

private:
    TempDir dir_;
    db::ConnectionParams params_;
    std::unique_ptr<db::Connection> connection_;
};

// Base of the tests that run once per database kind:
//   class MyTest : public kx::test::DbTest {};
//   TEST_P(MyTest, Something) { conn().execute(...); }
//   KX_INSTANTIATE_BOTH_KINDS(MyTest);
class DbTest : public ::testing::TestWithParam<db::Kind> {
protected:
    // What the fresh database holds; override to change.
    virtual FreshDatabase::Content content() const { return FreshDatabase::Content::Schema; }
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return db_->connection(); }
    FreshDatabase& database() { return *db_; }
    db::Kind kind() const { return GetParam(); }

private:
    std::unique_ptr<FreshDatabase> db_;
};

std::string kindTestName(const ::testing::TestParamInfo<db::Kind>& info);

// Drops a database of the server the test environment names, when it is
// there. Errors are ignored: the cluster is private to the test run and
// removed with it.
void dropServerDatabase(const QString& database);

// The initial admin password the fixtures write.
inline const char* testAdminPassword() { return "admin"; }

} // namespace kx::test

#define KX_INSTANTIATE_BOTH_KINDS(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(BothKinds, Suite, ::testing::Values(kx::db::Kind::Embedded, kx::db::Kind::Server), \
                             kx::test::kindTestName)
