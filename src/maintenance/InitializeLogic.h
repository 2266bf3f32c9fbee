#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kx::maintenance {

// The parts of the data that initialisation can empty, one check box each,
// in the order their statements run.
enum class InitPart { Staff, Customers, Products, Suppliers, Sales, Purchases, Accounts, Visits, Pictures, TaoBao };

struct InitStatement {
    QString sql;
    db::Params params;
};

struct InitPartStatements {
    InitPart part;
    QString caption; // the check box
    QList<InitStatement> statements;
};

// Every part with its statements, in the order they run.
const QList<InitPartStatements>& initializeStatements();
// Every part ("全部").
QList<InitPart> allInitParts();
// The statements of the chosen parts, in the table's order whatever the
// order of `chosen`.
QList<InitStatement> statementsFor(const QList<InitPart>& chosen);

// The settings that initialisation empties: (section, key).
const QList<std::pair<QString, QString>>& clearedSettings();

// Empties the chosen parts in one transaction: a failing statement leaves
// every table as it was and raises to the caller, and nothing else happens.
// After the commit the play list file `appDir` + "MusicData" is deleted and
// the cleared settings are written empty into `settingsPath`. The admin
// account is the caller's to recreate.
void runInitialization(db::Connection& connection, const QList<InitPart>& chosen, const QString& appDir,
                       const QString& settingsPath);

} // namespace kx::maintenance
