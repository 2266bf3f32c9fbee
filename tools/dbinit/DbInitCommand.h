#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::tools {

// The parsed command line of kaixun-dbinit.
struct DbInitOptions {
    db::ConnectionParams params;
    QString settingsFile; // Kaixun.INI holding [Security] InitialAdminPassword
};

// Parses the arguments (without the program name). On a usage error returns
// nullopt and sets `error`.
std::optional<DbInitOptions> parseDbInitArguments(const QStringList& args, QString* error);

// Creates the database; returns the process exit code and writes what
// happened to `message`. 0 created, 1 refused or failed.
int runDbInit(const DbInitOptions& options, QString* message);

QString dbInitUsage();

} // namespace kx::tools
