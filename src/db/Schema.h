#pragma once

#include "db/Kind.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kx::db {


// Column types of the shop database. Each maps to one SQLite and one
// PostgreSQL type (see SchemaDdl.cpp); row editing uses width and scale.
enum class ColumnType {
    AutoId,      // generated integer key
    Integer,     // 32-bit integer
    Text,        // text of at most `width` characters (0 = unbounded)
    UnicodeText, // as Text; kept apart because the source data marks it so
    Money,       // fixed point, 19 digits, 4 decimals
    Decimal,     // fixed point, `precision` digits, `scale` decimals
    Double,      // floating point (shares, percentages)
    DateTime,    // "yyyy-MM-dd HH:mm:ss"
    YesNo,       // 0 = no; the dialect says what "yes" is stored as
    Blob,        // long binary
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;             // Text / UnicodeText: characters
    int precision = 0;         // Money / Decimal
    int scale = 0;             // Money / Decimal
    QString defaultSql;        // SQL literal of the default, empty when none

    bool isText() const { return type == ColumnType::Text || type == ColumnType::UnicodeText; }
    bool isFixedPoint() const { return type == ColumnType::Money || type == ColumnType::Decimal; }
};

struct IndexDef {
    QString name;
    QStringList columns; // in order; for an expression index, the columns it reads
    // No two rows may hold the same values; rows holding null are exempt on
    // both kinds, so a row whose code is not known yet holds null.
    bool unique = false;
    // An index on an expression of `columns` rather than on the columns
    // themselves, per kind, as CREATE INDEX writes it after the table name
    // (the kinds need different ones for a case-insensitive prefix search).
    // Empty for a plain index.
    QString embeddedTerms;
    QString serverTerms;

    // What CREATE INDEX writes after the table name for `kind`: the
    // parenthesised columns, or the expression above.
    QString terms(Kind kind) const;
};

struct TableDef {
    QString name;
    QString keyColumn; // the AutoId column
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    // Case-insensitive lookup; nullptr when the table has no such column.
    const ColumnDef* column(const QString& name) const;
    // Whether a unique index on this column alone keeps its values apart.
    bool isUniqueColumn(const QString& name) const;
};

// Every table of the shop database, in creation order.
const std::vector<TableDef>& schemaTables();

// Case-insensitive lookup; nullptr for an unknown table.
const TableDef* findTable(const QString& name);

// The statements that create every table and index for a database kind.
QStringList schemaDdl(Kind kind);

// The SQL type of a column for a database kind (exposed for tests and tools).
QString sqlType(const ColumnDef& column, Kind kind);

} // namespace kx::db
