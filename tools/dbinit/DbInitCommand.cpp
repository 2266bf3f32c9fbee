#include "DbInitCommand.h"

#include "data/DatabaseSetup.h"

#include <QFile>
#include <QFileInfo>

namespace kx::tools {

QString dbInitUsage()
{
    return QStringLiteral(
        "Usage:\n"
        "  kaixun-dbinit --embedded FILE [--password P] [--settings INI]\n"
        "  kaixun-dbinit --server HOST [--port N] --user U [--password P] --database D [--settings INI]\n"
        "Creates the Kaixun database with every table, index and reserved row.\n"
        "The admin account gets [Security] InitialAdminPassword of the settings file\n"
        "(default: Kaixun.INI beside this program; \"admin\" when the setting is absent).\n");
}

std::optional<db::ConnectionParams> parseConnectionArguments(const QStringList& args, QString* error,
                                                             const ExtraOption& extra)
{
    db::ConnectionParams p;
    bool embedded = false, server = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args[i];
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        const QString value = args[++i];
        if (name == QLatin1String("--embedded")) {
            p.file = value;
            embedded = true;
        } else if (name == QLatin1String("--server")) {
            p.host = value;
            server = true;
        } else if (name == QLatin1String("--port")) {
            bool ok = false;
            p.port = value.toInt(&ok);
            if (!ok || p.port <= 0 || p.port > 65535) {
                *error = QStringLiteral("invalid port: %1").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--user")) {
            p.user = value;
        } else if (name == QLatin1String("--password")) {
            p.password = value;
        } else if (name == QLatin1String("--database")) {
            p.database = value;
        } else if (!extra) {
            *error = QStringLiteral("unknown argument: %1").arg(name);
            return std::nullopt;
        } else if (!extra(name, value, error)) {
            return std::nullopt;
        }
    }
    if (embedded == server) {
        *error = QStringLiteral("give exactly one of --embedded FILE or --server HOST");
        return std::nullopt;
    }
    if (server && (p.user.isEmpty() || p.database.isEmpty())) {
        *error = QStringLiteral("--server needs --user and --database");
        return std::nullopt;
    }
    p.kind = embedded ? db::Kind::Embedded : db::Kind::Server;
    p.createIfMissing = embedded;
    return p;
}

std::optional<DbInitOptions> parseDbInitArguments(const QStringList& args, QString* error)
{
    DbInitOptions o;
    const auto params = parseConnectionArguments(args, error, [&](const QString& name, const QString& value, QString* err) {
        if (name != QLatin1String("--settings")) {
            *err = QStringLiteral("unknown argument: %1").arg(name);
            return false;
        }
        o.settingsFile = value;
        return true;
    });
    if (!params)
        return std::nullopt;
    o.params = *params;
    return o;
}

int runDbInit(const DbInitOptions& options, QString* message)
{
    try {
        const bool embedded = options.params.kind == db::Kind::Embedded;
        const bool fileExisted = embedded && QFileInfo::exists(options.params.file);
        if (!embedded)
            db::ensureServerDatabase(options.params);
        auto connection = db::openConnection(options.params);
        const QStringList existing = db::existingSchemaTables(*connection);
        if (!existing.isEmpty()) {
            *message = QStringLiteral("The database already holds Kaixun tables (%1); nothing was changed.")
                           .arg(existing.join(QStringLiteral(", ")));
            return 1;
        }
        try {
            db::initializeDatabase(*connection, db::initialAdminPassword(options.settingsFile));
        } catch (...) {
            connection->close();
            // Leave no half-made file behind when we created it.
            if (embedded && !fileExisted)
                QFile::remove(options.params.file);
            throw;
        }
        *message = embedded ? QStringLiteral("Created the embedded database %1.").arg(options.params.file)
                            : QStringLiteral("Created the database %1 on %2.").arg(options.params.database, options.params.host);
        return 0;
    } catch (const db::DbError& e) {
        *message = e.message();
        return 1;
    }
}

} // namespace kx::tools
