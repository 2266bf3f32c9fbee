/*
 * Turns the command line into options, runs either the database creation or the admin reset, and
 * prints the single message that comes back. Success goes to standard output and failure to
 * standard error; a usage error exits with 2, everything else with the code of the command that
 * ran.
 */
#include "DbInitCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kx::tools::dbInitUsage();
        return 0;
    }
    QString error;
    auto options = kx::tools::parseDbInitArguments(args, &error);
    if (!options) {
        err << "kaixun-dbinit: " << error << "\n\n" << kx::tools::dbInitUsage();
        return 2;
    }
    if (options->settingsFile.isEmpty())
        options->settingsFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaixun.INI"));
    QString message;
    const auto confirm = [&](const QString& question) {
        out << question;
        // The stream is buffered: without the flush the user would face a silent wait.
        out.flush();
        // End of input gives an empty answer, which counts as no.
        const QString answer = QTextStream(stdin).readLine().trimmed();
        return answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0
            || answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    };
    const int rc = options->resetAdmin ? kx::tools::runAdminReset(*options, confirm, &message)
                                       : kx::tools::runDbInit(*options, &message);
    (rc == 0 ? out : err) << (rc == 0 ? "" : "kaixun-dbinit: ") << message << "\n";
    return rc;
}
