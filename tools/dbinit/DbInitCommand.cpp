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

} // namespace kx::tools
