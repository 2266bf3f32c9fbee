#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kx::tools {

// A tool's own option (every option takes a value). Returns false, with
// `error` set, for an option it does not know or a value it refuses.
using ExtraOption = std::function<bool(const QString& name, const QString& value, QString* error)>;

// The connection options shared by the database tools:
// --embedded FILE [--password P] | --server HOST [--port N] --user U [--password P] --database D.
// Other options go to `extra`. On a usage error returns nullopt and sets `error`.
std::optional<db::ConnectionParams> parseConnectionArguments(const QStringList& args, QString* error,
                                                             const ExtraOption& extra = {});

// The parsed command line of kaixun-dbinit.
struct DbInitOptions {
    db::ConnectionParams params;
    QString settingsFile; // Kaixun.INI holding [Security] InitialAdminPassword
    bool resetAdmin = false; // --reset-admin: reset the admin account of an existing database
    bool assumeYes = false;  // --yes: reset without asking
};

// Asks the user a yes/no question; true for yes.
using Confirm = std::function<bool(const QString& question)>;

// Parses the arguments (without the program name). On a usage error returns
// nullopt and sets `error`.
std::optional<DbInitOptions> parseDbInitArguments(const QStringList& args, QString* error);

// Creates the database; returns the process exit code and writes what
// happened to `message`. 0 created, 1 refused or failed.
int runDbInit(const DbInitOptions& options, QString* message);

// --reset-admin: enables the admin account of an existing Kaixun database
// again with the initial admin password and restores the reserved staff
// record, after `confirm` (not asked with --yes). Never creates a file or a
// database. Returns the exit code: 0 reset, 1 refused or failed.
int runAdminReset(const DbInitOptions& options, const Confirm& confirm, QString* message);

QString dbInitUsage();

} // namespace kx::tools
