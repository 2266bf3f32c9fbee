#pragma once

#include "data/ConnectionHolder.h"

#include <QString>

#include <exception>
#include <functional>

namespace kx {

// The error log `errorlog.txt` in the program folder: newest entry first,
// each entry four lines (routine name, local time, text, 60 dashes); before
// an entry is added the file is cut to 999 lines.
QString errorLogPath();
void WriteErrorLog(const QString& routine, const QString& text);
// WriteErrorLog with the exception report text.
void LogException(const QString& routine, const std::exception& e);
QString exceptionReport(const QString& message);

// Closes the query, sets its statement and opens it (`open` true) or runs it
// (`open` false). An error is logged under the routine name (the statement,
// then the exception report) and not raised; the query is then closed.
void RunQuery(const QString& routine, db::Query& query, const QString& sql, bool open, const db::Params& params = {});

// Runs a statement on the program's connection; false on any error, which
// is logged (the statement) when `log` is true.
bool ExecCommand(const QString& routine, const QString& sql, bool log, const db::Params& params = {});

// The first column of the first row as text; empty when there is no row or
// the statement failed (then logged as RunQuery logs).
QString GetSingleValue(const QString& routine, const QString& sql, const db::Params& params = {});

// The database server's local date and time as "yyyy-MM-dd HH:mm:ss";
// empty when it cannot be read (logged under "getDBDate").
QString GetServerDateTime();

// Starts a program detached, without arguments: the upgrade program, or the
// program itself after a restore or a database key change. False when it
// could not be started. Tests replace the starter; an empty one restores
// the real start.
using ProgramStarter = std::function<bool(const QString& program)>;
ProgramStarter SetProgramStarter(ProgramStarter starter);
bool StartProgram(const QString& program);

// Deletes a file whatever its permissions; errors are ignored.
void ForceDeleteFile(const QString& path);

// The program's date and time formats. Variant A at start-up: "yyyy-MM-dd"
// and "HH:mm:ss"; variant B (after a failed login bookkeeping): "h:mm:ss".
// The program formats every date itself and changes nothing in the
// desktop's own settings.
enum class DateFormatVariant { A, B };
void ApplyDateFormats(DateFormatVariant variant);

} // namespace kx
