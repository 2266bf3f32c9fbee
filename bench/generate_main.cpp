// kaixun-datagen: fills a shop database with generated data for measurements.

#include "bench/DataGenerator.h"
#include "DbInitCommand.h"

#include "data/DatabaseSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using kx::bench::GenerateOptions;

// Ties a command line name to the GenerateOptions member it sets. The pointer to member lets one
// loop print all defaults and one assignment store whichever option was given.
struct CountOption {
    const char* name;
    int GenerateOptions::*field;
    const char* meaning;
};

// Both usage() and parseArguments() read this table, so a new row is enough to document and accept
// another int option.
const CountOption CountOptions[] = {
    {"--staff", &GenerateOptions::staff, "staff members"},
    {"--top-staff", &GenerateOptions::topStaff, "staff members directly under the reserved 00000000"},
    {"--customers", &GenerateOptions::customers, "customers"},
    {"--products", &GenerateOptions::products, "products"},
    {"--suppliers", &GenerateOptions::suppliers, "suppliers"},
    {"--orders", &GenerateOptions::salesOrders, "sales orders"},
    {"--lines", &GenerateOptions::linesPerOrder, "most lines of a sales order"},
    {"--receipts", &GenerateOptions::receiptsPerOrder, "most receipts of a paid sales order"},
    {"--purchases", &GenerateOptions::purchaseOrders, "purchase orders"},
    {"--purchase-lines", &GenerateOptions::linesPerPurchase, "most lines of a purchase order"},
    {"--payments", &GenerateOptions::paymentsPerPurchase, "most payments of a paid purchase order"},
    {"--from-sales", &GenerateOptions::purchasesFromSales, "percent of purchase orders generated from sales orders"},
    {"--downloads", &GenerateOptions::downloadTrades, "platform trades in the download tables, 0 for none"},
    {"--days", &GenerateOptions::days, "days from 2026-01-01 that the order dates cover"},
};

// What parseArguments() hands to run(). The admin password matters only when run() has to create
// the tables.
struct Command {
    kx::db::ConnectionParams params;
    GenerateOptions options;
    QString adminPassword = QStringLiteral("admin");
};

QString usage()
{
    QString text = QStringLiteral(
        "Usage:\n"
        "  kaixun-datagen --embedded FILE [--password KEY] [options]\n"
        "  kaixun-datagen --server HOST [--port N] --user U [--password P] --database D [options]\n"
        "Fills an empty Kaixun database with generated shop data; the same options and seed\n"
        "always give the same rows. A database without the Kaixun tables is created first\n"
        "(the admin account gets --admin-password, default \"admin\"). The staff hang under\n"
        "the reserved staff record 00000000, so the admin account sees every generated record.\n"
        "Options (defaults in brackets):\n"
        "  --seed S            seed of the generator [1]\n");
    // The defaults shown come from a default-constructed GenerateOptions, so the help text follows
    // any change made there.
    const GenerateOptions defaults;
    // The padding lines up the meanings: "--staff" has 7 characters and gets 11 blanks, and a name
    // of 18 or more still gets one. The default is filled in by a second arg() over the finished
    // text, so a meaning must not contain a marker such as %1.
    for (const CountOption& o : CountOptions)
        text += QStringLiteral("  %1 N%2%3 [%4]\n")
                    .arg(QLatin1String(o.name), QString(qMax<qsizetype>(1, 18 - qstrlen(o.name)), QLatin1Char(' ')),
                         QLatin1String(o.meaning))
                    .arg(defaults.*o.field);
    return text;
}

// Returns nothing when an argument is refused, with the reason in *error. The callback handles the
// options particular to this tool and reports failure by returning false.
std::optional<Command> parseArguments(const QStringList& args, QString* error)
{
    Command c;
    const auto params = kx::tools::parseConnectionArguments(
        args, error, [&](const QString& name, const QString& value, QString* err) {
            bool numeric = false;
            // Converted before the name is known; a password that is no number merely leaves
            // `numeric` false, which its branch never looks at.
            const qlonglong number = value.toLongLong(&numeric);
            auto invalid = [&] {
                *err = QStringLiteral("invalid value for %1: %2").arg(name, value);
                return false;
            };
            if (name == QLatin1String("--admin-password")) {
                c.adminPassword = value;
            } else if (name == QLatin1String("--seed")) {
                // Checked as a 64-bit number before the cast, because 4294967296 would otherwise
                // wrap to seed 0.
                if (!numeric || number < 0 || number > 0xFFFFFFFFLL)
                    return invalid();
                c.options.seed = static_cast<quint32>(number);
            } else {
                const auto* option = std::find_if(std::begin(CountOptions), std::end(CountOptions),
                                                  [&](const CountOption& o) { return name == QLatin1String(o.name); });
                // The name is judged before the value, so an unknown option with a bad value is
                // reported as unknown.
                if (option == std::end(CountOptions)) {
                    *err = QStringLiteral("unknown argument: %1").arg(name);
                    return false;
                }
                // Keeps the cast to int exact. Zero passes here; main() gives the finished options
                // to validateOptions() for the further checks.
                if (!numeric || number < 0 || number > std::numeric_limits<int>::max())
                    return invalid();
                c.options.*option->field = static_cast<int>(number);
            }
            return true;
        });
    if (!params)
        return std::nullopt;
    c.params = *params;
    return c;
}

// Counts and table names are paired by index, so perTable() and GeneratedTables must keep the same
// order.
void printCounts(QTextStream& out, const kx::bench::GenerateCounts& n)
{
    const auto rows = n.perTable();
    for (size_t t = 0; t < rows.size(); ++t)
        out << QString::fromLatin1(kx::bench::GeneratedTables[t]).leftJustified(24) << rows[t] << '\n';
}

int run(const Command& c, QTextStream& out, QTextStream& err)
{
    // The server database has to exist before the connection to it is opened. For an embedded file
    // the first condition fails and the call is skipped.
    if (c.params.kind == kx::db::Kind::Server && kx::db::ensureServerDatabase(c.params))
        out << "Created the database " << c.params.database << ".\n";
    auto connection = kx::db::openConnection(c.params);
    // A database that already has any of the tables is not initialized again, and the given admin
    // password then goes unused.
    if (kx::db::existingSchemaTables(*connection).isEmpty()) {
        kx::db::initializeDatabase(*connection, c.adminPassword);
        out << "Created the Kaixun tables.\n";
    }
    // Progress goes to the other stream, so the messages so far are pushed out before it starts.
    out.flush();

    QElapsedTimer timer;
    timer.start();
    int shown = -1;
    const kx::bench::GenerateCounts counts = kx::bench::generateData(*connection, c.options, [&](int percent) {
        // Every tenth step is enough to show that it is moving.
        if (percent / 10 != shown / 10) {
            // Remembers the last figure printed: after 10, the values up to 19 print nothing, and
            // a jump to 25 prints 25.
            shown = percent;
            err << "\r" << percent << "%" << Qt::flush;
        }
    });
    // Five blanks cover the longest figure, "100%", before the counts are printed.
    err << "\r     \r" << Qt::flush;
    printCounts(out, counts);
    out << "Generated in " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s (seed " << c.options.seed
        << ").\n";
    return 0;
}

} // namespace

// Exit codes: 0 for success or help, 1 for a database error, 2 for arguments that cannot be used.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    // Looked for before parsing, so help needs no connection arguments.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << usage();
        return 0;
    }
    QString error;
    const std::optional<Command> command = parseArguments(args, &error);
    if (!command) {
        err << "kaixun-datagen: " << error << "\n\n" << usage();
        return 2;
    }
    try {
        // Runs before run(), so refused options leave no newly created database or tables behind.
        kx::bench::validateOptions(command->options);
        return run(*command, out, err);
    } catch (const std::invalid_argument& e) {
        err << "kaixun-datagen: " << e.what() << "\n";
        return 2;
    } catch (const kx::db::DbError& e) {
        err << "kaixun-datagen: " << e.message() << "\n";
        return 1;
    }
}
