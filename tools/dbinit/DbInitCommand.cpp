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
        "(default: Kaixun.INI beside this program; \"admin\" when the setting is absent).\n"
        "\n"
        "  kaixun-dbinit (--embedded FILE ... | --server HOST ...) --reset-admin [--yes]\n"
        "Resets the admin account of an existing Kaixun database: enabled again, with the\n"
        "initial admin password, and the reserved staff record 00000000 restored. Asks\n"
        "for confirmation unless --yes is given.\n");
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
    // The two switches take no value; every other option takes the next
    // argument as its value, even one that looks like a switch.
    QStringList valued;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reset-admin")) {
            o.resetAdmin = true;
        } else if (args[i] == QLatin1String("--yes")) {
            o.assumeYes = true;
        } else {
            valued << args[i];
            if (i + 1 < args.size())
                valued << args[++i];
        }
    }
    if (o.assumeYes && !o.resetAdmin) {
        *error = QStringLiteral("--yes goes with --reset-admin");
        return std::nullopt;
    }
    const auto params = parseConnectionArguments(valued, error, [&](const QString& name, const QString& value, QString* err) {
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
    if (o.resetAdmin)
        o.params.createIfMissing = false; // the reset works on an existing database only
    return o;
}

namespace {

// The embedded file this run created: removed again unless the run
// succeeds. A file that was there before (another run's included) is never
// this run's to remove.
class CreatedFile {
public:
    CreatedFile() = default;
    CreatedFile(const CreatedFile&) = delete;
    CreatedFile& operator=(const CreatedFile&) = delete;
    ~CreatedFile()
    {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }

    // Creates `path` if no file of that name exists, atomically (O_EXCL), so
    // of two runs on one new path exactly one creates it. Returns false when
    // the file exists; raises DbError when it can be neither created nor found.
    bool create(const QString& path)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            path_ = path;
            return true;
        }
        if (QFileInfo::exists(path))
            return false;
        throw db::DbError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    }
    void keep() { path_.clear(); }

private:
    QString path_;
};

} // namespace

int runDbInit(const DbInitOptions& options, QString* message)
{
    try {
        const bool embedded = options.params.kind == db::Kind::Embedded;
        db::ConnectionParams params = options.params;
        CreatedFile created; // declared before the connection: closed first, then removed
        if (embedded) {
            if (!created.create(params.file) && QFileInfo(params.file).size() == 0) {
                // Most likely another run created it a moment ago and has not
                // written yet: writing into it (or removing it) could spoil that run.
                *message = QStringLiteral("The file %1 exists but is empty: another kaixun-dbinit may be creating "
                                          "the database there. Nothing was changed; remove the file if it is left over.")
                               .arg(params.file);
                return 1;
            }
            // The file is there now; SQLite must never create one itself.
            params.createIfMissing = false;
        } else {
            db::ensureServerDatabase(params);
        }
        auto connection = db::openConnection(params);
        const QStringList existing = db::existingSchemaTables(*connection);
        if (!existing.isEmpty()) {
            *message = QStringLiteral("The database already holds Kaixun tables (%1); nothing was changed.")
                           .arg(existing.join(QStringLiteral(", ")));
            return 1;
        }
        db::initializeDatabase(*connection, db::initialAdminPassword(options.settingsFile));
        connection->close();
        created.keep();
        *message = embedded ? QStringLiteral("Created the embedded database %1.").arg(params.file)
                            : QStringLiteral("Created the database %1 on %2.").arg(params.database, params.host);
        return 0;
    } catch (const db::DbError& e) {
        *message = e.message();
        return 1;
    }
}

int runAdminReset(const DbInitOptions& options, const Confirm& confirm, QString* message)
{
    try {
        const db::ConnectionParams& params = options.params;
        const bool embedded = params.kind == db::Kind::Embedded;
        const QString name = embedded ? params.file
                                      : QStringLiteral("%1 on %2").arg(params.database, params.host);
        // SQLite would create a missing file; a reset never makes a new database.
        if (embedded && !QFileInfo(params.file).isFile()) {
            *message = QStringLiteral("There is no database file %1; nothing was changed.").arg(params.file);
            return 1;
        }
        // The file was there a moment ago, so nothing is created here.
        auto connection = db::openConnection(params);
        if (!db::holdsShopTables(*connection)) {
            *message = QStringLiteral("%1 is not a Kaixun database (it has no account tables); nothing was changed.")
                           .arg(name);
            return 1;
        }
        if (!options.assumeYes
            && !(confirm && confirm(QStringLiteral("Reset the admin account of %1? [y/N] ").arg(name)))) {
            *message = QStringLiteral("Not confirmed; nothing was changed.");
            return 1;
        }
        const QString password = db::initialAdminPassword(options.settingsFile);
        db::resetAdminAccount(*connection, password);
        connection->close();
        *message = QStringLiteral("Reset the admin account of %1: log in as admin with the initial admin password "
                                  "([Security] InitialAdminPassword of %2).")
                       .arg(name, options.settingsFile);
        return 0;
    } catch (const db::DbError& e) {
        *message = e.message();
        return 1;
    }
}

} // namespace kx::tools
