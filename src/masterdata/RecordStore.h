#pragma once

#include "data/Session.h"
#include "db/Connection.h"
#include "db/ListStatement.h"
#include "masterdata/RecordWindowConfig.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace kx::masterdata {

// Which rows the list shows: the base list, the rows whose short name
// begins with a text, or the rows of one filter value.
struct ListRequest {
    enum class Kind { Base, Search, Filter };
    Kind kind = Kind::Base;
    QString text;
};

// The statements of a record file on a connection, for a user. Every value
// is bound; table and column names come only from the file's configuration.
class RecordStore {
public:
    RecordStore(const RecordWindowConfig& config, db::Connection& connection, LoginIdentity user)
        : config_(config), connection_(connection), user_(std::move(user))
    {
    }

    // The list, ordered by ID: the file's rows without the reserved record,
    // within the user's visibility when the file obeys it.
    db::ListStatement listStatement(const ListRequest& request = {}) const;
    db::Connection& connection() const { return connection_; }
    // The distinct stored values of a column, the empty one included when
    // rows lack a value (it then comes first): the statement, and its rows
    // turned into the values.
    db::BoundSql distinctStatement(const QString& column) const;
    static QStringList distinctValues(const db::ResultSet& rows);
    bool codeExists(const QString& code) const;
    // Rows other than `code` whose duplicate columns hold these values.
    qint64 duplicateCount(const QMap<QString, QString>& values, const QString& code) const;
    // The name of the staff member with this code; empty when there is none.
    QString staffName(const QString& code) const;
    // Deletes the record's attachments and then its row, as one unit.
    void removeRecord(const QString& code, const QVariant& id) const;
    // Empties the record's stored pictures and its picture path.
    void clearPicture(const QString& code, const QVariant& id) const;
    void setPhotoAddress(const QVariant& id, const QString& path) const;

private:
    const RecordWindowConfig& config_;
    db::Connection& connection_;
    LoginIdentity user_;
};

} // namespace kx::masterdata
