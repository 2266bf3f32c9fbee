// The embedded kind: one SQLCipher database file.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "db/Backends.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace kx::db::detail {
namespace {

class Statement {
public:
    Statement(sqlite3* db, const char* sql, qsizetype length, const char** tail, const QString& text)
    {
        const int rc = sqlite3_prepare_v2(db, sql, static_cast<int>(length), &stmt_, tail);
        if (rc != SQLITE_OK)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)), text, QString::number(rc));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    bool empty() const { return stmt_ == nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class SqlCipherConnection final : public Connection {
    friend class SqlCipherPrepared;

public:
    explicit SqlCipherConnection(const ConnectionParams& params) : params_(params)
    {
        params_.createIfMissing = false;
        open(params);
    }
    ~SqlCipherConnection() override { close(); }

    Kind kind() const override { return Kind::Embedded; }
    const Dialect& dialect() const override { return Dialect::forKind(Kind::Embedded); }
    bool isOpen() const override { return db_ != nullptr; }

    void close() override
    {
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        resetTransactionDepth();
    }

    ResultSet query(const QString& sql, const Params& params) override
    {
        requireOpen(sql);
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        Statement st(db_, utf8.constData(), utf8.size(), &tail, sql);
        if (st.empty())
            return {};
        bind(st.get(), params, sql);

        const int columns = sqlite3_column_count(st.get());
        QStringList names;
        std::vector<bool> fixedPoint;
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(sqlite3_column_name(st.get(), c));
            // A column declared NUMERIC(p,s) holds money or quantities:
            // deliver it as exact fixed point whatever storage SQLite chose.
            const char* decl = sqlite3_column_decltype(st.get(), c);
            fixedPoint.push_back(decl && QByteArray(decl).toUpper().startsWith("NUMERIC"));
        }
        std::vector<QVariantList> rows;
        for (;;) {
            const int rc = sqlite3_step(st.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(sql);
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << columnValue(st.get(), c, fixedPoint[static_cast<size_t>(c)]);
            rows.push_back(std::move(row));
        }
        return ResultSet(std::move(names), std::move(rows));
    }

    qint64 execute(const QString& sql, const Params& params) override
    {
        requireOpen(sql);
        const QByteArray utf8 = sql.toUtf8();
        const char* start = utf8.constData();
        const char* end = start + utf8.size();
        qint64 changed = 0;
        bool first = true;
        // A statement text may hold several statements (schema scripts);
        // parameters belong to a single statement only.
        while (start < end) {
            const char* tail = nullptr;
            Statement st(db_, start, end - start, &tail, sql);
            const char* next = tail ? tail : end;
            if (!st.empty()) {
                if (!first && !params.isEmpty())
                    throw SqlError(QStringLiteral("带参数的语句只能包含一条SQL语句"), sql);
                bind(st.get(), params, sql);
                int rc;
                while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE)
                    fail(sql);
                changed = sqlite3_changes(db_);
                first = false;
            }
            if (next <= start)
                break;
            start = next;
        }
        return changed;
    }

    qint64 insert(const QString& sql, const Params& params, const QString&) override
    {
        execute(sql, params);
        return sqlite3_last_insert_rowid(db_);
    }

    void queryKeys(const QString& sql, const Params& params, std::vector<qint64>& keys) override
    {
        requireOpen(sql);
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        Statement st(db_, utf8.constData(), utf8.size(), &tail, sql);
        if (st.empty())
            return;
        bind(st.get(), params, sql);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st.get(), 0));
        if (rc != SQLITE_DONE)
            fail(sql);
    }

    void interrupt() override
    {
        // sqlite3_interrupt is documented as safe from any thread while the
        // connection is open; db_ only changes on the owning thread.
        if (db_)
            sqlite3_interrupt(db_);
    }

    std::unique_ptr<Connection> openAnother() const override
    {
        if (params_.file.isEmpty() || params_.file.startsWith(QLatin1Char(':')))
            return nullptr;
        return std::make_unique<SqlCipherConnection>(params_);
    }
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;

protected:
    // A writing transaction takes the write lock at once, so a second program
    // instance waits (busy time-out) instead of failing when it first writes.
    void beginTop(bool forWriting) override
    {
        execute(forWriting ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {});
    }
    void commitTop() override { execute(QStringLiteral("COMMIT"), {}); }
    void rollbackTop() override
    {
        if (db_ && !sqlite3_get_autocommit(db_))
            execute(QStringLiteral("ROLLBACK"), {});
    }

private:
    void open(const ConnectionParams& params)
    {
        const QString file = params.file;
        if (file.isEmpty())
            throw ConnectionError(QStringLiteral("未指定数据库文件"));
        const QFileInfo info(file);
        if (!params.createIfMissing && !info.exists())
            throw ConnectionError(QStringLiteral("数据库文件不存在: %1").arg(file));
        // A folder or a device (a DbName of "/dev/zero") is no database: SQLite
        // would fail late or read a device endlessly.
        if (info.exists() && !info.isFile())
            throw ConnectionError(QStringLiteral("无法打开数据库文件 %1: 不是普通文件").arg(file));

        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX
                          | (params.createIfMissing ? SQLITE_OPEN_CREATE : 0);
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            close();
            throw ConnectionError(QStringLiteral("无法打开数据库文件 %1: %2").arg(file, msg));
        }
        // The file stays in the rollback-journal mode (no WAL): backups and
        // the settings dialog treat the database as one file that can be
        // copied or replaced, which a WAL file beside it (committed pages not
        // yet checkpointed) would break, and WAL needs shared memory that
        // network shares do not give. Two instances on one computer are served
        // by the busy time-out and BEGIN IMMEDIATE; a COMMIT that still finds a
        // reader after the time-out fails, and Connection::commit rolls back.
        sqlite3_busy_timeout(db_, params.busyTimeoutMs);
        if (!params.password.isEmpty()) {
            const QByteArray key = params.password.toUtf8();
            sqlite3_key(db_, key.constData(), static_cast<int>(key.size()));
        }
        // The key is only checked when the first page is read.
        const int check = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (check != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            close();
            throw ConnectionError(QStringLiteral("无法打开数据库文件 %1 (密码错误或文件已损坏): %2").arg(file, msg));
        }
        sqlite3_exec(db_, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    }

    void requireOpen(const QString& sql) const
    {
        if (!db_)
            throw SqlError(QStringLiteral("数据库连接未打开"), sql);
    }

    [[noreturn]] void fail(const QString& sql) const
    {
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(db_)), sql, QString::number(sqlite3_extended_errcode(db_)));
    }

    void bind(sqlite3_stmt* st, const Params& params, const QString& sql) const
    {
        const int expected = sqlite3_bind_parameter_count(st);
        if (expected != params.size())
            throw SqlError(QStringLiteral("参数个数不符: 语句需要 %1 个, 提供了 %2 个").arg(expected).arg(params.size()), sql);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            const int idx = i + 1;
            int rc;
            if (value::isNull(v)) {
                rc = sqlite3_bind_null(st, idx);
            } else if (v.metaType() == QMetaType::fromType<Currency>()) {
                // Whole amounts bind as integers; others as the nearest double,
                // which NUMERIC columns store as REAL. A REAL reads back as the
                // amount through its first 15 significant digits, so amounts
                // with four decimals are exact while |amount| < 10^11; larger
                // non-whole amounts lose their last decimals. Arithmetic on
                // them goes through Dialect::money() to shed binary residue.
                const Currency c = v.value<Currency>();
                if (c.raw() % Currency::Scale == 0)
                    rc = sqlite3_bind_int64(st, idx, c.raw() / Currency::Scale);
                else
                    rc = sqlite3_bind_double(st, idx, c.toDouble());
            } else {
                switch (v.metaType().id()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int(st, idx, v.toBool() ? dialect().trueValue() : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                    rc = sqlite3_bind_int64(st, idx, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(st, idx, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob64(st, idx, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                             SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray t = dateTimeText(v).toUtf8();
                    rc = sqlite3_bind_text64(st, idx, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                fail(sql);
        }
    }

    static QVariant columnValue(sqlite3_stmt* st, int c, bool fixedPoint)
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_column_int64(st, c);
            if (fixedPoint)
                return QVariant::fromValue(Currency::fromInt(n));
            return QVariant::fromValue(n);
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, c);
            if (fixedPoint)
                return QVariant::fromValue(Currency::fromDouble(d));
            return QVariant(d);
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(st, c));
            return QVariant(QByteArray(data, sqlite3_column_bytes(st, c)));
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const QString s = QString::fromUtf8(text, sqlite3_column_bytes(st, c));
            if (fixedPoint) {
                if (auto cur = Currency::parse(s))
                    return QVariant::fromValue(*cur);
            }
            return QVariant(s);
        }
        }
    }

    ConnectionParams params_; // for openAnother()
    sqlite3* db_ = nullptr;
};

// The compiled statement is reset and bound anew for every run.
class SqlCipherPrepared final : public PreparedStatement {
public:
    SqlCipherPrepared(SqlCipherConnection& connection, const QString& sql)
        : connection_(connection), sql_(sql), utf8_(sql.toUtf8()),
          statement_(compile(connection, utf8_, sql))
    {
    }

    qint64 execute(const Params& params) override
    {
        connection_.requireOpen(sql_);
        sqlite3_stmt* st = statement_->get();
        if (!st)
            return 0;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        connection_.bind(st, params, sql_);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const SqlError error(QString::fromUtf8(sqlite3_errmsg(connection_.db_)), sql_,
                                 QString::number(sqlite3_extended_errcode(connection_.db_)));
            sqlite3_reset(st);
            throw error;
        }
        // Reset at once: a finished statement that is not reset would keep
        // its read of the database open until the next run.
        sqlite3_reset(st);
        return sqlite3_changes(connection_.db_);
    }

private:
    static std::unique_ptr<Statement> compile(SqlCipherConnection& connection, const QByteArray& utf8, const QString& sql)
    {
        connection.requireOpen(sql);
        const char* tail = nullptr;
        auto st = std::make_unique<Statement>(connection.db_, utf8.constData(), utf8.size(), &tail, sql);
        const char* end = utf8.constData() + utf8.size();
        if (tail && tail < end) {
            Statement rest(connection.db_, tail, end - tail, nullptr, sql);
            if (!rest.empty())
                throw SqlError(QStringLiteral("预编译的语句只能包含一条SQL语句"), sql);
        }
        return st;
    }

    SqlCipherConnection& connection_;
    QString sql_;
    QByteArray utf8_;
    std::unique_ptr<Statement> statement_;
};

std::unique_ptr<PreparedStatement> SqlCipherConnection::prepare(const QString& sql)
{
    return std::make_unique<SqlCipherPrepared>(*this, sql);
}

} // namespace

std::unique_ptr<Connection> openSqlCipher(const ConnectionParams& params)
{
    return std::make_unique<SqlCipherConnection>(params);
}

} // namespace kx::db::detail
