/*
 * Holds one row as two maps, the stored values in loaded_ and the changes in pending_, and writes
 * the changes with a single statement. append() or edit() must come before setValue() and post().
 * setValue() fits each value to its column at once, so value() shows it in that form before
 * posting. edit(), load() and post() go through reload(), which replaces both maps with the row as
 * the database holds it.
 */
#include "db/RowEditor.h"

#include "db/Backends.h"

namespace kx::db {

// table_ points into the static schema list, so it stays valid for the editor's lifetime.
RowEditor::RowEditor(Connection& connection, const QString& table)
    : connection_(connection), table_(findTable(table))
{
    if (!table_)
        throw DbError(QStringLiteral("未知的数据表: %1").arg(table));
}

const ColumnDef& RowEditor::requireColumn(const QString& column) const
{
    const ColumnDef* c = table_->column(column);
    if (!c)
        throw DbError(QStringLiteral("数据表 %1 没有字段 %2").arg(table_->name, column));
    return *c;
}

void RowEditor::append()
{
    loaded_.clear();
    pending_.clear();
    state_ = State::Insert;
}

void RowEditor::edit(const QVariant& key)
{
    // reload() throws for a missing row before it clears anything, so the state and the values
    // held so far survive a failed edit().
    reload(key);
    state_ = State::Edit;
}

void RowEditor::load(const QVariant& key)
{
    reload(key);
    state_ = State::Browse;
}

void RowEditor::reload(const QVariant& key)
{
    const ResultSet rs = connection_.query(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table_->name, table_->keyColumn), {key});
    if (rs.isEmpty())
        throw DbError(QStringLiteral("数据表 %1 中没有 %2 = %3 的记录").arg(table_->name, table_->keyColumn, value::toText(key)));
    loaded_.clear();
    pending_.clear();
    for (int c = 0; c < rs.columnCount(); ++c) {
        // PostgreSQL folds unquoted names to lower case, so the schema's spelling is used as the
        // map key; otherwise value() would miss the entry.
        const ColumnDef* def = table_->column(rs.columnName(c));
        loaded_.insert(def ? def->name : rs.columnName(c), rs.valueAt(0, c));
    }
}

QVariant RowEditor::fitToColumn(const ColumnDef& column, const QVariant& v) const
{
    if (value::isNull(v))
        return {};
    if (column.isText()) {
        const QString text = value::toText(v);
        // An empty code would collide with the next one under the unique
        // index; null means "no code yet" and may occur in any number of rows.
        if (text.isEmpty() && table_->isUniqueColumn(column.name))
            return {};
        // Width 0 means unlimited and leaves the text whole.
        return value::cutToWidth(text, column.width);
    }
    if (column.isFixedPoint())
        return QVariant::fromValue(value::toCurrency(v).roundedTo(column.scale));
    if (column.type == ColumnType::YesNo)
        return QVariant(value::toBool(v));
    if (column.type == ColumnType::DateTime)
        return detail::dateTimeText(v);
    return v;
}

void RowEditor::setValue(const QString& column, const QVariant& v)
{
    if (state_ == State::Browse)
        throw DbError(QStringLiteral("记录不在编辑状态"));
    const ColumnDef& def = requireColumn(column);
    if (def.type == ColumnType::AutoId)
        throw DbError(QStringLiteral("字段 %1 由数据库生成, 不能修改").arg(def.name));
    pending_.insert(def.name, fitToColumn(def, v));
}

QVariant RowEditor::value(const QString& column) const
{
    const ColumnDef& def = requireColumn(column);
    // contains() is needed because a pending null must hide the loaded value.
    if (pending_.contains(def.name))
        return pending_.value(def.name);
    return loaded_.value(def.name);
}

QVariant RowEditor::post()
{
    QStringList columns;
    Params params;
    // Names and values come from the same pass over the map, so the nth marker gets the nth value.
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        columns << it.key();
        params << it.value();
    }

    QVariant key;
    if (state_ == State::Insert) {
        QString sql;
        // An INSERT cannot have an empty column list, so a row with nothing set needs its own
        // form.
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_->name);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table_->name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        key = connection_.insert(sql, params, table_->keyColumn);
    } else if (state_ == State::Edit) {
        key = loaded_.value(table_->keyColumn);
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral(" = ?");
            // The key goes last because its marker, in WHERE, follows those in SET.
            params << key;
            connection_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                    .arg(table_->name, sets.join(QStringLiteral(", ")), table_->keyColumn),
                                params);
        }
    } else {
        throw DbError(QStringLiteral("记录不在编辑状态"));
    }
    // Reached only when the statement did not throw; after a failed one pending_ and state_ are
    // kept, so the values are not lost.
    reload(key);
    state_ = State::Browse;
    return key;
}

void RowEditor::cancel()
{
    pending_.clear();
    state_ = State::Browse;
}

void RowEditor::remove()
{
    // loaded_ is empty after append() as well, so an unposted row cannot be deleted.
    if (loaded_.isEmpty())
        throw DbError(QStringLiteral("没有可删除的记录"));
    connection_.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table_->name, table_->keyColumn),
                        {loaded_.value(table_->keyColumn)});
    loaded_.clear();
    pending_.clear();
    state_ = State::Browse;
}

} // namespace kx::db
