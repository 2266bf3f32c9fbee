/*
 * Provides the program's error log, database calls that log errors instead of raising them, and
 * small routines for files, formats and starting programs. RunQuery and ExecCommand catch what a
 * statement raises; GetSingleValue builds on RunQuery, and GetServerDateTime on GetSingleValue, so
 * their failures reach the same log. The log's location and the date formats live in the shared
 * session.
 */
#include "data/CommonRoutines.h"

#include "data/Session.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>

namespace kx {

QString errorLogPath()
{
    // The name is appended without a separator, so AppDir has to end in one.
    return session().AppDir + QStringLiteral("errorlog.txt");
}

QString exceptionReport(const QString& message)
{
    return QStringLiteral("程序异常详细信息：\n    ") + message;
}

void WriteErrorLog(const QString& routine, const QString& text)
{
    const QString path = errorLogPath();
    QStringList lines;
    {
        // The inner scope closes the file before QSaveFile replaces it below. A log that cannot be
        // opened reads as empty.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QString content = QString::fromUtf8(file.readAll());
            // Without dropping the final newline, split would add an empty last line: "a\nb\n" has
            // to give two lines, not three.
            if (content.endsWith(QLatin1Char('\n')))
                content.chop(1);
            if (!content.isEmpty())
                lines = content.split(QLatin1Char('\n'));
        }
    }
    // The oldest lines are at the end, so they go first: 1003 lines lose their last 4 to leave
    // 999.
    while (lines.size() >= 1000)
        lines.removeLast();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy'年'MM'月'dd'日' HH:mm:ss"));
    // Prepending works backwards, so the part added last, the routine name, becomes the top line.
    lines.prepend(QString(60, QLatin1Char('-')));
    lines.prepend(text);
    lines.prepend(stamp);
    lines.prepend(routine);

    // QSaveFile writes to a temporary file and replaces the log only on commit, so a failed write
    // keeps the old log.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return; // the log must never take the program down
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    out.commit();
}

void LogException(const QString& routine, const std::exception& e)
{
    WriteErrorLog(routine, exceptionReport(QString::fromUtf8(e.what())));
}

void RunQuery(const QString& routine, db::Query& query, const QString& sql, bool open, const db::Params& params)
{
    try {
        query.setSql(sql, params);
        if (open)
            query.open();
        else
            query.execSql();
    } catch (const std::exception& e) {
        // Closing leaves the query inactive, which is how GetSingleValue recognises the failure.
        query.close();
        WriteErrorLog(routine, sql);
        LogException(routine, e);
    }
}

bool ExecCommand(const QString& routine, const QString& sql, bool log, const db::Params& params)
{
    try {
        db::mainConnection().get().execute(sql, params);
        return true;
    } catch (const std::exception&) {
        if (log)
            WriteErrorLog(routine, sql);
        return false;
    }
}

QString GetSingleValue(const QString& routine, const QString& sql, const db::Params& params)
{
    db::Query query;
    RunQuery(routine, query, sql, true, params);
    if (!query.active() || query.result().isEmpty() || query.result().columnCount() == 0)
        return {};
    return db::value::toText(query.result().valueAt(0, 0));
}

QString GetServerDateTime()
{
    // The dialect is known only while connected; a closed connection logs
    // its error like any failing statement.
    const db::ConnectionHolder& holder = db::mainConnection();
    const db::Kind kind = holder.isOpen() ? db::mainConnection().get().kind() : db::kindFromDataType(session().DbKind);
    return GetSingleValue(QStringLiteral("getDBDate"), db::Dialect::forKind(kind).serverTimeSql());
}

void ForceDeleteFile(const QString& path)
{
    // Some platforms refuse to remove a read-only file, so write permission is granted first.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
}

void ApplyDateFormats(DateFormatVariant variant)
{
    Session& s = session();
    s.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    // Five past nine reads "09:05:00" in variant A and "9:05:00" otherwise.
    s.shortTimeFormat = variant == DateFormatVariant::A ? QStringLiteral("HH:mm:ss") : QStringLiteral("h:mm:ss");
}

namespace {

ProgramStarter& programStarter()
{
    static ProgramStarter starter;
    return starter;
}

} // namespace

ProgramStarter SetProgramStarter(ProgramStarter starter)
{
    // Returns the former starter, so a caller can put it back later.
    return std::exchange(programStarter(), std::move(starter));
}

bool StartProgram(const QString& program)
{
    if (programStarter())
        return programStarter()(program);
    return QProcess::startDetached(program, {});
}

} // namespace kx
