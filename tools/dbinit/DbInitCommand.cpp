#include "DbInitCommand.h"

#include "data/DatabaseSetup.h"
#include "data/IniFile.h"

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

std::optional<DbInitOptions> parseDbInitArguments(const QStringList& args, QString* error)
{
    DbInitOptions o;
    bool embedded = false, server = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&](QString* out) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--embedded")) {
            if (!next(&o.params.file)) return std::nullopt;
            embedded = true;
        } else if (a == QLatin1String("--server")) {
            if (!next(&o.params.host)) return std::nullopt;
            server = true;
        } else if (a == QLatin1String("--port")) {
            if (!next(&v)) return std::nullopt;
            bool ok = false;
            o.params.port = v.toInt(&ok);
            if (!ok || o.params.port <= 0 || o.params.port > 65535) {
                *error = QStringLiteral("invalid port: %1").arg(v);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--user")) {
            if (!next(&o.params.user)) return std::nullopt;
        } else if (a == QLatin1String("--password")) {
            if (!next(&o.params.password)) return std::nullopt;
        } else if (a == QLatin1String("--database")) {
            if (!next(&o.params.database)) return std::nullopt;
        } else if (a == QLatin1String("--settings")) {
            if (!next(&o.settingsFile)) return std::nullopt;
        } else {
            *error = QStringLiteral("unknown argument: %1").arg(a);
            return std::nullopt;
        }
    }
    if (embedded == server) {
        *error = QStringLiteral("give exactly one of --embedded FILE or --server HOST");
        return std::nullopt;
    }
    if (server && (o.params.user.isEmpty() || o.params.database.isEmpty())) {
        *error = QStringLiteral("--server needs --user and --database");
        return std::nullopt;
    }
    o.params.kind = embedded ? db::Kind::Embedded : db::Kind::Server;
    o.params.createIfMissing = embedded;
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
