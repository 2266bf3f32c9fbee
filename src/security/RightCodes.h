#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kx::security {

// The five groups of rights, as the users window shows them.
enum class RightGroup { File, Records, Business, Statistics, Users };

// Where a right's check box may be used at all.
enum class RightAvailability {
    Always,
    Never,        // stored but not offered (the check box stays disabled)
    EmbeddedOnly, // the embedded database's maintenance
    ServerOnly,   // backup, restore, timed backup
};

// One right: its code, the caption of its check box, its group, the row of
// that group it stands in (from 0; -1 for code A, which stands outside the
// groups and is always granted) and the row's title, empty when it has none.
struct RightCode {
    QString code;
    QString caption;
    RightGroup group;
    int row = 0;
    QString rowTitle;
    RightAvailability availability = RightAvailability::Always;
};

// Every right the program knows, in the order rights strings list them.
// The menu, the windows that hide their buttons and the users window all
// name their codes from this table.
const QList<RightCode>& rightCodes();
// The code every rights string starts with.
QString alwaysGrantedRight(); // "A"
bool isRightCode(const QString& code);

// ",code,code,…," of the held codes in the table's order; codes the table
// does not know are dropped. Nothing held gives ",".
QString rightsString(const QStringList& heldCodes);
// Whether a rights string holds a code (case-sensitive, whole code).
bool holdsRight(const QString& rights, const QString& code);

} // namespace kx::security
