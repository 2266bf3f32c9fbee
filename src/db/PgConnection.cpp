// The server kind: one libpq connection to a PostgreSQL database.

#include <libpq-fe.h>

#include "db/Backends.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace kx::db::detail {
namespace {

// Type OIDs of the built-in types we convert (pg_type.h).
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid DateOid = 1082;
constexpr Oid TimeOid = 1083;
constexpr Oid TimestampOid = 1114;
constexpr Oid TimestampTzOid = 1184;
constexpr Oid NumericOid = 1700;

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

void ignoreNotice(void*, const char*) {}

// The type a parameter is sent with, a null of a known type included, so
// that the server takes the statements SQLite takes where the statement
// alone does not tell the type (`? IS NULL`, `COALESCE(?, 5)`, `? + 1`).
// Text and a null without a type stay untyped: the server takes their type
// from the statement, which lets "2026-01-01" fill or compare with a
// timestamp column (typed as text it could do neither).
Oid parameterType(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return NumericOid;
    switch (v.metaType().id()) {
    case QMetaType::Bool: // the stored yes/no number: yes/no columns are smallint
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Int4Oid;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Int8Oid;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return NumericOid;
    case QMetaType::Double:
    case QMetaType::Float:
        return Float8Oid;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return TimestampOid;
    case QMetaType::QTime:
        return TimeOid;
    case QMetaType::QByteArray:
        return ByteaOid;
    default:
        return 0;
    }
}

// Parameter values as libpq takes them, with the type each value tells.
// Values travel as text in the form of their type; only binary data
// travels in binary form. A null has no storage.
struct BoundValues {
    BoundValues(const Params& params, int trueValue)
    {
        const auto n = static_cast<size_t>(params.size());
        storage.resize(n);
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        types.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = params[static_cast<qsizetype>(i)];
            types[i] = parameterType(v);
            if (value::isNull(v))
                continue;
            if (v.metaType() == QMetaType::fromType<Currency>()) {
                storage[i] = v.value<Currency>().toString(4).toUtf8();
            } else {
                switch (v.metaType().id()) {
                case QMetaType::Bool:
                    storage[i] = QByteArray::number(v.toBool() ? trueValue : 0);
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    storage[i] = QByteArray::number(v.toDouble(), 'g', 17);
                    break;
                case QMetaType::QByteArray:
                    storage[i] = v.toByteArray();
                    formats[i] = 1;
                    break;
                default:
                    storage[i] = dateTimeText(v).toUtf8();
                    break;
                }
            }
            values[i] = storage[i].constData();
            lengths[i] = static_cast<int>(storage[i].size());
        }
    }

    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

class PgConnection final : public Connection {
    friend class PgPrepared;

public:
    explicit PgConnection(const ConnectionParams& params) : params_(params) { open(params); }
    ~PgConnection() override { close(); }

    Kind kind() const override { return Kind::Server; }
    const Dialect& dialect() const override { return Dialect::forKind(Kind::Server); }
    bool isOpen() const override { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

    void close() override
    {
        if (cancel_) {
            PQfreeCancel(cancel_);
            cancel_ = nullptr;
        }
        if (conn_) {
            PQfinish(conn_);
            conn_ = nullptr;
        }
        resetTransactionDepth();
    }

    ResultSet query(const QString& sql, const Params& params) override
    {
        ResultPtr res = run(sql, params);
        const int columns = PQnfields(res.get());
        const int count = PQntuples(res.get());
        QStringList names;
        std::vector<Oid> types;
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(PQfname(res.get(), c));
            types.push_back(PQftype(res.get(), c));
        }
        std::vector<QVariantList> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << columnValue(res.get(), r, c, types[static_cast<size_t>(c)]);
            rows.push_back(std::move(row));
        }
        return ResultSet(std::move(names), std::move(rows));
    }

    qint64 execute(const QString& sql, const Params& params) override
    {
        ResultPtr res = run(sql, params);
        const char* n = PQcmdTuples(res.get());
        return n && *n ? QByteArray(n).toLongLong() : 0;
    }

    qint64 insert(const QString& sql, const Params& params, const QString& keyColumn) override
    {
        ResultPtr res = run(sql + QStringLiteral(" RETURNING ") + keyColumn, params);
        if (PQntuples(res.get()) < 1 || PQgetisnull(res.get(), 0, 0))
            return 0;
        return QByteArray(PQgetvalue(res.get(), 0, 0)).toLongLong();
    }

    void queryKeys(const QString& sql, const Params& params, std::vector<qint64>& keys) override
    {
        // A cursor hands the keys over in batches, so neither side holds
        // the whole list as text; outside a transaction it needs its own.
        const bool own = PQtransactionStatus(conn_) == PQTRANS_IDLE;
        if (own)
            run(QStringLiteral("BEGIN READ ONLY"), {});
        try {
            run(QStringLiteral("DECLARE kx_keys NO SCROLL CURSOR FOR ") + sql, params);
            for (;;) {
                ResultPtr res = run(QStringLiteral("FETCH FORWARD 50000 FROM kx_keys"), {});
                const int count = PQntuples(res.get());
                for (int r = 0; r < count; ++r)
                    keys.push_back(PQgetisnull(res.get(), r, 0) ? 0 : QByteArray(PQgetvalue(res.get(), r, 0)).toLongLong());
                if (count < 50000)
                    break;
            }
            run(QStringLiteral("CLOSE kx_keys"), {});
            if (own)
                run(QStringLiteral("COMMIT"), {});
        } catch (...) {
            if (own && conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE)
                PQclear(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

    void interrupt() override
    {
        // PQcancel on an object made by the owning thread is the documented
        // way to cancel from another thread.
        if (cancel_) {
            char message[256];
            PQcancel(cancel_, message, sizeof message);
        }
    }

    std::unique_ptr<Connection> openAnother() const override { return std::make_unique<PgConnection>(params_); }
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;

protected:
    void beginTop(bool) override { execute(QStringLiteral("BEGIN"), {}); }
    void commitTop() override { execute(QStringLiteral("COMMIT"), {}); }
    void rollbackTop() override
    {
        if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            execute(QStringLiteral("ROLLBACK"), {});
    }

private:
    void open(const ConnectionParams& p)
    {
        if (!p.fromEnvironment && (p.host.trimmed().isEmpty() || p.database.trimmed().isEmpty()))
            throw ConnectionError(QStringLiteral("无法连接数据库服务器: 未指定服务器名或数据库名"));
        // Empty values are left out: libpq then uses its defaults (and, for
        // tools and tests, its environment).
        std::vector<QByteArray> keys, values;
        auto add = [&](const char* key, const QString& value) {
            if (!value.isEmpty()) {
                keys.emplace_back(key);
                values.push_back(value.toUtf8());
            }
        };
        add("host", p.host);
        add("port", p.port > 0 ? QString::number(p.port) : QString());
        add("user", p.user);
        add("password", p.password);
        add("dbname", p.database);
        add("client_encoding", QStringLiteral("UTF8"));
        add("application_name", QStringLiteral("Kaixun"));
        add("connect_timeout", QStringLiteral("10"));
        // Dates reach the program as "yyyy-MM-dd HH:mm:ss" text.
        add("options", QStringLiteral("-c DateStyle=ISO,YMD -c extra_float_digits=1"));

        std::vector<const char*> k, v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        conn_ = PQconnectdbParams(k.data(), v.data(), 0);
        if (!conn_)
            throw ConnectionError(QStringLiteral("无法连接数据库服务器: out of memory"));
        if (PQstatus(conn_) != CONNECTION_OK) {
            const QString msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            close();
            throw ConnectionError(QStringLiteral("无法连接数据库服务器: %1").arg(msg));
        }
        PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        cancel_ = PQgetCancel(conn_);
    }

    ResultPtr run(const QString& sql, const Params& params)
    {
        if (!isOpen())
            throw SqlError(QStringLiteral("数据库连接未打开"), sql);
        int placeholders = 0;
        const QByteArray text = numberPlaceholders(sql, &placeholders).toUtf8();
        if (placeholders != params.size())
            throw SqlError(QStringLiteral("参数个数不符: 语句需要 %1 个, 提供了 %2 个").arg(placeholders).arg(params.size()), sql);

        const BoundValues bound(params, dialect().trueValue());
        ResultPtr res(PQexecParams(conn_, text.constData(), params.size(), bound.types.data(), bound.values.data(),
                                   bound.lengths.data(), bound.formats.data(), 0),
                      &PQclear);
        requireSuccess(res, sql);
        return res;
    }

    // Raises SqlError unless `res` reports a finished command or rows.
    void requireSuccess(const ResultPtr& res, const QString& sql) const
    {
        const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const QString msg = res ? QString::fromUtf8(PQresultErrorMessage(res.get())).trimmed()
                                : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw SqlError(msg.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : msg, sql,
                       state ? QString::fromLatin1(state) : QString());
    }

    static QVariant columnValue(PGresult* res, int r, int c, Oid type)
    {
        if (PQgetisnull(res, r, c))
            return {};
        const char* raw = PQgetvalue(res, r, c);
        const int len = PQgetlength(res, r, c);
        switch (type) {
        case BoolOid:
            return QVariant(raw[0] == 't');
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid:
            return QVariant::fromValue(QByteArray(raw, len).toLongLong());
        case Float4Oid:
        case Float8Oid:
            return QVariant(QByteArray(raw, len).toDouble());
        case NumericOid: {
            const QString text = QString::fromLatin1(raw, len);
            if (auto cur = Currency::parse(text))
                return QVariant::fromValue(*cur);
            return QVariant(text.toDouble());
        }
        case ByteaOid: {
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &size);
            if (!bytes)
                return QVariant(QByteArray());
            QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
            PQfreemem(bytes);
            return QVariant(out);
        }
        case TimestampOid:
        case TimestampTzOid:
            // "yyyy-MM-dd HH:mm:ss[.ffffff][+zz]": the program's form has whole seconds.
            return QVariant(QString::fromLatin1(raw, std::min(len, 19)));
        case TimeOid:
            return QVariant(QString::fromLatin1(raw, std::min(len, 8)));
        case DateOid:
        default:
            return QVariant(QString::fromUtf8(raw, len));
        }
    }

    ConnectionParams params_; // for openAnother()
    PGconn* conn_ = nullptr;
    PGcancel* cancel_ = nullptr;
    int preparedCount_ = 0; // names the connection's prepared statements
};

// A named statement of the session. The server takes a statement's
// parameter types when it is prepared, so it is prepared at the first run,
// with that run's types, and again when a later value tells another type
// (a null fits any type). That keeps `? IS NULL` and the like working as
// they do through execute().
class PgPrepared final : public PreparedStatement {
public:
    PgPrepared(PgConnection& connection, const QString& sql)
        : connection_(connection), sql_(sql),
          name_("kx_ps" + QByteArray::number(++connection.preparedCount_))
    {
        text_ = numberPlaceholders(sql, &placeholders_).toUtf8();
    }

    ~PgPrepared() override { deallocate(); }

    qint64 execute(const Params& params) override
    {
        if (!connection_.isOpen())
            throw SqlError(QStringLiteral("数据库连接未打开"), sql_);
        if (placeholders_ != params.size())
            throw SqlError(QStringLiteral("参数个数不符: 语句需要 %1 个, 提供了 %2 个").arg(placeholders_).arg(params.size()),
                           sql_);
        const BoundValues bound(params, connection_.dialect().trueValue());
        if (!prepared_ || !fits(bound, params)) {
            deallocate();
            ResultPtr res(PQprepare(connection_.conn_, name_.constData(), text_.constData(), placeholders_,
                                    bound.types.data()),
                          &PQclear);
            connection_.requireSuccess(res, sql_);
            prepared_ = true;
            types_ = bound.types;
        }
        ResultPtr res(PQexecPrepared(connection_.conn_, name_.constData(), placeholders_, bound.values.data(),
                                     bound.lengths.data(), bound.formats.data(), 0),
                      &PQclear);
        connection_.requireSuccess(res, sql_);
        const char* n = PQcmdTuples(res.get());
        return n && *n ? QByteArray(n).toLongLong() : 0;
    }

private:
    bool fits(const BoundValues& bound, const Params& params) const
    {
        for (size_t i = 0; i < types_.size(); ++i)
            if (bound.types[i] != types_[i] && !value::isNull(params[static_cast<qsizetype>(i)]))
                return false;
        return true;
    }

    // Failures are ignored: in a failed transaction the server refuses the
    // statement, and the name then stays taken until the session ends.
    void deallocate()
    {
        if (!prepared_)
            return;
        prepared_ = false;
        if (connection_.isOpen())
            PQclear(PQexec(connection_.conn_, QByteArray("DEALLOCATE " + name_).constData()));
    }

    PgConnection& connection_;
    QString sql_;
    QByteArray text_;
    int placeholders_ = 0;
    QByteArray name_;
    bool prepared_ = false;
    std::vector<Oid> types_;
};

std::unique_ptr<PreparedStatement> PgConnection::prepare(const QString& sql)
{
    return std::make_unique<PgPrepared>(*this, sql);
}

} // namespace

std::unique_ptr<Connection> openPostgres(const ConnectionParams& params)
{
    return std::make_unique<PgConnection>(params);
}

} // namespace kx::db::detail
