#pragma once

#include "data/Session.h"
#include "support/DbTest.h"
#include "support/TempDir.h"

#include <QString>

namespace kx::test {

// Writes section "Database" of the settings file so that creating the data
// module connects the program to `database`.
void writeDatabaseSettings(const QString& settingsFile, const FreshDatabase& database);

// Adds a login account (a Land row) with the table's defaults for all but
// its code and auto-lock seconds; returns its LandID.
qint64 addLandAccount(db::Connection& connection, const QString& code, int timeLock = 60);

// A fresh database with the reserved rows, for tests of what the program
// stores through its own connection: the session is saved and restored, the
// program folder and the settings file are in a private folder, and the
// program's connection is closed afterwards. Subclasses connect it.
class ProgramDbTest : public DbTest {
protected:
    FreshDatabase::Content content() const override { return FreshDatabase::Content::SchemaAndReservedRows; }
    void SetUp() override;
    void TearDown() override;

    TempDir programDir_;

private:
    Session saved_;
};

} // namespace kx::test
