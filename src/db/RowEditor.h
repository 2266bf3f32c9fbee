#pragma once

#include "db/Connection.h"
#include "db/Schema.h"

#include <QMap>
#include <QVariant>

namespace kx::db {

// Appends or edits one row of one table and posts it as a single bound
// INSERT or UPDATE. Texts are cut to their column width (an empty text in a
// uniquely indexed code column is stored as null), fixed-point values
// rounded to their scale; after posting the row is read back, so the
// generated key and the column defaults are visible through value().
class RowEditor {
public:
    enum class State { Browse, Insert, Edit };

    RowEditor(Connection& connection, const QString& table);

    // Starts a new row; unset columns take their defaults on post().
    void append();
    // Loads the row whose key column equals `key` and starts editing it.
    // Raises DbError when there is no such row.
    void edit(const QVariant& key);
    // Loads a row for reading without editing it.
    void load(const QVariant& key);

    void setValue(const QString& column, const QVariant& value);
    QVariant value(const QString& column) const;
    Field field(const QString& column) const { return Field(value(column)); }

    // Writes the pending values; returns the row's key. In Browse state
    // there is nothing to write and post() raises DbError.
    QVariant post();
    // Drops the pending values and returns to the loaded row (if any).
    void cancel();
    // Deletes the loaded row.
    void remove();

    State state() const { return state_; }
    QVariant key() const { return value(table_->keyColumn); }
    const TableDef& table() const { return *table_; }
    // The value a column receives when `value` is stored into it.
    QVariant fitToColumn(const ColumnDef& column, const QVariant& value) const;

private:
    const ColumnDef& requireColumn(const QString& column) const;
    void reload(const QVariant& key);

    Connection& connection_;
    const TableDef* table_;
    State state_ = State::Browse;
    QMap<QString, QVariant> loaded_;  // canonical column name -> stored value
    QMap<QString, QVariant> pending_; // canonical column name -> new value
};

} // namespace kx::db
