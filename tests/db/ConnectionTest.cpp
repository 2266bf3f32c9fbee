// Values, errors and transactions on both database kinds.

#include "db/Connection.h"
#include "db/RowEditor.h"
#include "db/Transaction.h"
#include "support/DbTest.h"

#include <QDateTime>
#include <QDir>

using kx::Currency;
using namespace kx::db;

namespace {

// Runs the connection layer against real databases and compares what was stored with what is read
// back. Values go in as ? parameters, through the connection itself, a prepared statement or a
// RowEditor, and come back as a ResultSet or a single scalar that the value functions convert.
// Amounts are compared as Currency, so that rounding in a database's own arithmetic shows up as a
// difference. Transaction guards undo uncommitted work when they go out of scope. The last tests
// use no fixture and open connections themselves, to check encryption, refused paths and an
// unreachable server.
class ConnectionTest : public kx::test::DbTest {
protected:
    qint64 count(const QString& sql, const Params& params = {}) { return value::toInt64(conn().scalar(sql, params)); }
    Currency amountOf(const QString& sql, const Params& params = {})
    {
        return value::toCurrency(conn().scalar(sql, params));
    }
};

// The parse result is dereferenced at once, so the text must be a valid amount.
Currency amount(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Keeps the type Currency inside the QVariant, so the amount is bound as money and not as text or
// a floating-point number.
QVariant boundAmount(const char* text)
{
    return QVariant::fromValue(amount(text));
}

TEST_P(ConnectionTest, EveryColumnTypeRoundTrips)
{
    // 3 * 1,048,576 + 17 = 3,145,745 bytes. The odd size would reveal a last block that is cut off
    // or padded.
    QByteArray picture(3 * 1024 * 1024 + 17, '\0');
    // 131 is odd, so 256 neighbouring positions take all 256 byte values, zero and those above 127
    // included: byte 0 is 7, byte 1 is 138.
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>((i * 131 + 7) & 0xFF);

    RowEditor order(conn(), QStringLiteral("SalesOrder"));
    order.append();
    order.setValue(QStringLiteral("salID"), QStringLiteral("订单-001"));
    order.setValue(QStringLiteral("salDate"), QStringLiteral("2026-12-16 08:09:10"));
    order.setValue(QStringLiteral("salLogisticsCost"), QVariant::fromValue(*Currency::parse(QStringLiteral("1234567.8912"))));
    order.setValue(QStringLiteral("salOtherCharges"), QVariant::fromValue(*Currency::parse(QStringLiteral("-0.0001"))));
    order.setValue(QStringLiteral("salYingShou"), QVariant::fromValue(*Currency::parse(QStringLiteral("99.99"))));
    // 𠀀 lies outside the basic plane: two UTF-16 units and four UTF-8 bytes, which a three-byte
    // character set could not hold.
    order.setValue(QStringLiteral("salTitle"), QStringLiteral("凯迅 — 𠀀 Unicode"));
    order.setValue(QStringLiteral("salPrint"), 7);
    order.setValue(QStringLiteral("salYn"), true);
    // Given as a QDateTime, while salDate above is given as text. Both must read back in the same
    // text form.
    order.setValue(QStringLiteral("salSendDate"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    order.post();

    RowEditor blob(conn(), QStringLiteral("crm_blob"));
    blob.append();
    blob.setValue(QStringLiteral("bBlob"), picture);
    // The row's ID is not set here, so the key that post() returns is what finds the picture
    // again.
    const QVariant blobKey = blob.post();

    ResultSet rs = conn().query(QStringLiteral("SELECT * FROM SalesOrder WHERE salID = ?"), {QStringLiteral("订单-001")});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("salDate")].toString(), QStringLiteral("2026-12-16 08:09:10"));
    EXPECT_EQ(rs[QStringLiteral("salSendDate")].toString(), QStringLiteral("2026-01-02 03:04:05"));
    // raw() counts ten-thousandths: 1234567.8912 is 12345678912 and -0.0001 is -1, which makes
    // their sum 12345678911 further down.
    EXPECT_EQ(rs[QStringLiteral("salLogisticsCost")].toCurrency().raw(), 12345678912LL);
    EXPECT_EQ(rs[QStringLiteral("salOtherCharges")].toCurrency().raw(), -1);
    EXPECT_EQ(rs[QStringLiteral("salYingShou")].toCurrency().toString(2), QStringLiteral("99.99"));
    EXPECT_EQ(rs[QStringLiteral("salTitle")].toString(), QStringLiteral("凯迅 — 𠀀 Unicode"));
    EXPECT_EQ(rs[QStringLiteral("salPrint")].toInt(), 7);
    EXPECT_TRUE(rs[QStringLiteral("salYn")].toBool());
    // The number stored for yes is a matter of the database kind, so it is compared with the
    // dialect's value and not with 1.
    EXPECT_EQ(rs[QStringLiteral("salYn")].toInt(), conn().dialect().trueValue());
    // Money sums stay exact.
    EXPECT_EQ(value::toCurrency(conn().scalar(QStringLiteral("SELECT SUM(salLogisticsCost) + SUM(salOtherCharges) FROM SalesOrder"))).raw(),
              12345678911LL);

    const QVariant stored = conn().scalar(QStringLiteral("SELECT bBlob FROM crm_blob WHERE ID = ?"), {blobKey});
    EXPECT_EQ(value::toBytes(stored), picture);
}

TEST_P(ConnectionTest, NullsReadAsNullAndEmpty)
{
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("S1")});
    ResultSet rs = conn().query(QStringLiteral("SELECT staName, staInDate, staYingShou FROM StaffFile"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_TRUE(rs[QStringLiteral("staName")].isNull());
    EXPECT_TRUE(rs[QStringLiteral("staInDate")].isNull());
    // A null reads as an empty text, so code that must tell the two apart has to ask isNull().
    EXPECT_EQ(rs[QStringLiteral("staName")].toString(), QString());
    // Money columns default to zero.
    EXPECT_EQ(rs[QStringLiteral("staYingShou")].toCurrency(), Currency());
    EXPECT_FALSE(rs[QStringLiteral("staYingShou")].isNull());
}

TEST_P(ConnectionTest, FailingStatementRaisesSqlErrorWithItsStatement)
{
    const QString bad = QStringLiteral("SELECT nosuchcolumn FROM StaffFile WHERE staID = ?");
    try {
        conn().query(bad, {QStringLiteral("x")});
        // Reached only if the query did not throw. FAIL() records the failure and returns from the
        // test.
        FAIL() << "no error";
    } catch (const SqlError& e) {
        // The error carries the caller's own text, with its "?" still in place.
        EXPECT_EQ(e.statement(), bad);
        EXPECT_FALSE(e.message().isEmpty());
    }
    // The connection stays usable after an error.
    EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT COUNT(*) FROM StaffFile")));
}

TEST_P(ConnectionTest, ParameterCountMustMatch)
{
    // One placeholder and no value here, one value and no placeholder below: both directions of
    // mismatch raise SqlError.
    EXPECT_THROW(conn().query(QStringLiteral("SELECT * FROM StaffFile WHERE staID = ?"), {}), SqlError);
    EXPECT_THROW(conn().execute(QStringLiteral("DELETE FROM StaffFile"), {1}), SqlError);
}

// A prepared statement takes other values, nulls and other types of value
// on every run, as execute() would.
TEST_P(ConnectionTest, PreparedStatementRunsAgainWithOtherValues)
{
    const auto insert = conn().prepare(
        QStringLiteral("INSERT INTO StaffFile (staID, staName, staYingShou, staInDate) VALUES (?, ?, ?, ?)"));
    // The stored fields hold what the row must read back as; an empty storedDate stands for null.
    struct Row {
        const char* code;
        QVariant name, amount, date;
        const char* storedAmount;
        const char* storedDate;
    };
    // S2 passes nulls both untyped and with the type Currency, and S3 passes an int for the amount
    // and a QDateTime for the date. The one prepared statement has to take them all.
    const Row rows[] = {
        {"S1", QStringLiteral("张三"), boundAmount("1.25"), QStringLiteral("2026-01-02 03:04:05"), "1.25", "2026-01-02 03:04:05"},
        {"S2", QVariant(), QVariant(QMetaType::fromType<Currency>()), QVariant(), "0", ""},
        {"S3", QStringLiteral("李四"), 7, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), "7", "2026-03-04 05:06:07"},
        {"S4", QStringLiteral("王五"), boundAmount("-0.0001"), QStringLiteral("2026-12-31 23:59:59"), "-0.0001", "2026-12-31 23:59:59"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(insert->execute({QString::fromLatin1(r.code), r.name, r.amount, r.date}), 1) << r.code;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // S2 stored an explicit null, so the column's default of zero does not apply and COALESCE
        // supplies the expected 0.
        const ResultSet rs = conn().query(
            QStringLiteral("SELECT staName, COALESCE(staYingShou, 0) AS amount, staInDate FROM StaffFile WHERE staID = ?"),
            {QString::fromLatin1(r.code)});
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs[QStringLiteral("staName")].toString(), r.name.toString());
        EXPECT_EQ(rs[QStringLiteral("amount")].toCurrency(), amount(r.storedAmount));
        EXPECT_EQ(rs[QStringLiteral("staInDate")].toString(), QString::fromLatin1(r.storedDate));
    }

    // Where the statement gives no type, each run's values tell theirs.
    const auto raise = conn().prepare(QStringLiteral("UPDATE StaffFile SET staYingShou = ? + 1 WHERE staID = ?"));
    // The types change from run to run. A parameter fixed as a whole number by the first value,
    // 41, could not take 1.5, and 2147483647 + 1 no longer fits 32 bits.
    const std::pair<QVariant, const char*> runs[] = {
        {41, "42"}, {1.5, "2.5"}, {boundAmount("0.1"), "1.1"}, {QVariant::fromValue<qlonglong>(2147483647), "2147483648"}};
    for (const auto& [value, expected] : runs) {
        SCOPED_TRACE(value.toString().toStdString());
        // Catching inside the loop turns an error into a failure for this value and lets the
        // remaining values run.
        try {
            EXPECT_EQ(raise->execute({value, QStringLiteral("S1")}), 1);
            EXPECT_EQ(amountOf(QStringLiteral("SELECT staYingShou FROM StaffFile WHERE staID = ?"), {QStringLiteral("S1")}),
                      amount(expected));
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The second parameter alone decides whether rows can match: 7 is not null, so no row changes,
    // while a typed null lets all four S rows through.
    const auto mark = conn().prepare(QStringLiteral("UPDATE StaffFile SET staRemarks = ? WHERE ? IS NULL AND staID LIKE ?"));
    EXPECT_EQ(mark->execute({QStringLiteral("a"), 7, QStringLiteral("S%")}), 0);
    EXPECT_EQ(mark->execute({QStringLiteral("b"), QVariant(QMetaType::fromType<qlonglong>()), QStringLiteral("S%")}), 4);
    // Overwrites the mark of S1 with "c", which is why three of the four rows still carry "b"
    // below.
    EXPECT_EQ(mark->execute({QStringLiteral("c"), QVariant(), QStringLiteral("S1")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staRemarks = ?"), {QStringLiteral("b")}), 3);
}

TEST_P(ConnectionTest, PreparedStatementErrorsLeaveItUsable)
{
    // A faulty text fails when it is prepared or at its first run.
    const QString faulty[] = {QStringLiteral("INSERT INTO NoSuchTable (a) VALUES (?)"),
                              QStringLiteral("DELETE FROM StaffFile WHERE staID = ?; DELETE FROM CustomerFile")};
    // Each text has one placeholder and gets one value, so the refusal cannot come from the
    // parameter count. The second is refused for holding two statements, although either alone
    // would be valid.
    for (const QString& sql : faulty)
        EXPECT_THROW(conn().prepare(sql)->execute({1}), SqlError) << sql.toStdString();

    const auto insert = conn().prepare(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"));
    // Too few values raise an error, and the same statement object then has to run normally.
    EXPECT_THROW(insert->execute({}), SqlError);
    EXPECT_EQ(insert->execute({QStringLiteral("S1")}), 1);
    try {
        insert->execute({QStringLiteral("S1")});
        ADD_FAILURE() << "a second S1 was written";
    } catch (const SqlError& e) {
        // Callers can tell a duplicate key from other errors by this flag, without reading the
        // message.
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
        EXPECT_EQ(e.statement(), QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"));
    }
    EXPECT_EQ(insert->execute({QStringLiteral("S2")}), 1);
    // S1 and S2 only: the failed runs in between wrote nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 2);
}

TEST_P(ConnectionTest, QuestionMarksInsideLiteralsAreNotParameters)
{
    // Three question marks but one value. Counting those inside the quotes would ask for three
    // values and fail; the next statement does the same with one in a trailing comment.
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staRemarks) VALUES (?, 'what? really?')"),
                   {QStringLiteral("S1")});
    EXPECT_EQ(value::toText(conn().scalar(QStringLiteral("SELECT staRemarks FROM StaffFile WHERE staID = ? -- why?"),
                                          {QStringLiteral("S1")})),
              QStringLiteral("what? really?"));
}

TEST_P(ConnectionTest, ValuesAreNeverSpliced)
{
    // Pasted into the statement, this text would close the literal and delete the table's rows.
    // Bound as a value it is plain data, so both rows remain and the name reads back unchanged.
    const QString hostile = QStringLiteral("x'); DELETE FROM StaffFile; --");
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("keep")});
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staName) VALUES (?, ?)"), {QStringLiteral("S2"), hostile});
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile"))), 2);
    EXPECT_EQ(value::toText(conn().scalar(QStringLiteral("SELECT staName FROM StaffFile WHERE staID = ?"), {QStringLiteral("S2")})),
              hostile);
}

TEST_P(ConnectionTest, RolledBackTransactionLeavesNothing)
{
    {
        Transaction tx(conn());
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("A")});
        // The RowEditor works on the same connection, so its row belongs to the open transaction
        // and goes with the plain insert.
        RowEditor row(conn(), QStringLiteral("CustomerFile"));
        row.append();
        row.setValue(QStringLiteral("cusID"), QStringLiteral("C"));
        row.post();
        // no commit: the guard rolls back
    }
    // The guard must bring the depth back to 0, or later work would still count as nested.
    EXPECT_EQ(conn().transactionDepth(), 0);
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile"))), 0);
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile"))), 0);
}

TEST_P(ConnectionTest, NestedTransactionRollsBackOnlyItsOwnWork)
{
    Transaction outer(conn());
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("outer")});
    {
        // Ends without a commit, so its destructor undoes the row "inner". The outer transaction
        // stays open and keeps its own row until the commit below.
        Transaction inner(conn());
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("inner")});
    }
    outer.commit();
    ResultSet rs = conn().query(QStringLiteral("SELECT staID FROM StaffFile"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs[QStringLiteral("staID")].toString(), QStringLiteral("outer"));
}

TEST_P(ConnectionTest, InTransactionCommitsAndRethrows)
{
    inTransaction(conn(), [&] {
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("A")});
    });
    // B is inserted before the second statement fails. The whole call is rolled back and the error
    // still reaches the caller, so only A from the first call is left.
    EXPECT_THROW(inTransaction(conn(),
                               [&] {
                                   conn().execute(QStringLiteral("INSERT INTO StaffFile (staID) VALUES (?)"), {QStringLiteral("B")});
                                   conn().execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
                               }),
                 SqlError);
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile"))), 1);
}

TEST_P(ConnectionTest, FieldLookupIgnoresCase)
{
    conn().execute(QStringLiteral("INSERT INTO Land (lanBarbarismCode, lanTimeLock) VALUES (?, ?)"), {QStringLiteral("u1"), 90});
    ResultSet rs = conn().query(QStringLiteral("SELECT LandID, lanBarbarismCode, lanTimeLock FROM Land"));
    ASSERT_FALSE(rs.isEmpty());
    for (const char* name : {"lanbarbarismcode", "LANBARBARISMCODE", "lanBarbarismCode"})
        EXPECT_EQ(rs[QString::fromLatin1(name)].toString(), QStringLiteral("u1")) << name;
    // The result's own spelling and the lower-case one must lead to the same column.
    EXPECT_EQ(rs[QStringLiteral("landid")].toInt64(), rs[QStringLiteral("LandID")].toInt64());
    // An unknown field name throws and does not read as null, so a misspelt name cannot pass for
    // an empty value.
    EXPECT_THROW(rs.value(QStringLiteral("nosuch")), DbError);
}

TEST_P(ConnectionTest, ServerTimeHasTheProgramsForm)
{
    const QString now = value::toText(conn().scalar(conn().dialect().serverTimeSql()));
    const QDateTime parsed = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(parsed.isValid()) << now.toStdString();
    // The difference can have either sign, hence the absolute value. Both times are read as local
    // time, so the two minutes allow for small clock differences but not for another time zone.
    EXPECT_LT(std::llabs(parsed.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_P(ConnectionTest, DateConditionsSelectByServerClock)
{
    // Taken from the database's clock, since the conditions compare with that clock and not with
    // this computer's.
    const QString now = value::toText(conn().scalar(conn().dialect().serverTimeSql()));
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, salDate) VALUES (?, ?), (?, ?)"),
                   {QStringLiteral("today"), now, QStringLiteral("old"), QStringLiteral("2001-02-03 04:05:06")});
    const Dialect& d = conn().dialect();
    // The row from 2001 lies outside the day, the month and the year alike, so each condition must
    // leave just "today".
    for (const QString& condition : {d.todayCondition(QStringLiteral("salDate")), d.thisMonthCondition(QStringLiteral("salDate")),
                                     d.thisYearCondition(QStringLiteral("salDate"))}) {
        ResultSet rs = conn().query(QStringLiteral("SELECT salID FROM SalesOrder WHERE ") + condition);
        ASSERT_EQ(rs.rowCount(), 1) << condition.toStdString();
        EXPECT_EQ(rs[QStringLiteral("salID")].toString(), QStringLiteral("today"));
    }
    // A date written as text compares with stored date-times.
    ResultSet later = conn().query(QStringLiteral("SELECT salID FROM SalesOrder WHERE salDate > ")
                                       + d.textToDateTime(QStringLiteral("?")),
                                   {QStringLiteral("2001-02-03")});
    // The date alone means midnight, so the old row, at 04:05:06 on that same day, is later too
    // and the count is 2.
    EXPECT_EQ(later.rowCount(), 2);
}

TEST_P(ConnectionTest, PrefixAndContainsTreatWildcardsLiterally)
{
    const Dialect& d = conn().dialect();
    // The chains differ just where a wildcard would hide it: "_" against "B", a literal "%", and
    // one code in lower case.
    const QStringList chains = {QStringLiteral(",TOP,A_1,"), QStringLiteral(",TOP,AB1,"), QStringLiteral(",TOP,A%,"),
                                QStringLiteral(",TOP,ab,")};
    for (const QString& chain : chains)
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, AllLeaderVsSelfCode) VALUES (?, ?)"), {chain, chain});

    // The condition must hold exactly one placeholder, as one value is bound to it.
    auto countWhere = [&](const QString& condition, const QVariant& value) {
        return value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE ") + condition, {value}));
    };
    const QString column = QStringLiteral("AllLeaderVsSelfCode");
    // As a wildcard, "_" would match any one character and the count would be 2.
    EXPECT_EQ(countWhere(d.containsCondition(column), QStringLiteral(",A_1,")), 1); // not ",AB1,"
    // As a wildcard, "%" would also match the chains with A_1 and AB1.
    EXPECT_EQ(countWhere(d.containsCondition(column), QStringLiteral(",A%,")), 1);
    // A lone quote is searched for like other text: it finds nothing and raises no error.
    EXPECT_EQ(countWhere(d.containsCondition(column), QStringLiteral("'")), 0);
    // The prefix condition takes a pattern made by likePrefix, unlike the contains condition
    // above, which takes the plain text.
    EXPECT_EQ(countWhere(d.prefixCondition(QStringLiteral("staID")), Dialect::likePrefix(QStringLiteral(",TOP,A_"))), 1);
    // Prefix search ignores case.
    EXPECT_EQ(countWhere(d.prefixCondition(QStringLiteral("staID")), Dialect::likePrefix(QStringLiteral(",top,AB"))), 2);
}

// Where the statement does not tell a parameter's type, its value does: both
// kinds take these statements alike.
TEST_P(ConnectionTest, ParametersTellTheirType)
{
    struct Case {
        const char* sql;
        QVariant param;
        const char* expected; // read as an amount; yes = 1
    };
    const QDate date(2026, 1, 2);
    // The statements give little or no hint of a type: IS NULL accepts any, and COALESCE and + see
    // just a whole number beside the parameter. Typed nulls, 2.5 and a value that overflows 32
    // bits when 1 is added show whether the type comes from the value.
    const Case cases[] = {
        {"SELECT ? IS NULL", QVariant(QMetaType::fromType<qlonglong>()), "1"},
        {"SELECT ? IS NULL", QVariant(QMetaType::fromType<Currency>()), "1"},
        {"SELECT ? IS NULL", QVariant(QMetaType::fromType<QDateTime>()), "1"},
        {"SELECT ? IS NULL", 7, "0"},
        {"SELECT ? IS NULL", 2.5, "0"},
        {"SELECT ? IS NULL", true, "0"},
        {"SELECT ? IS NULL", boundAmount("0.1"), "0"},
        {"SELECT ? IS NULL", QDateTime(date, QTime(3, 4, 5)), "0"},
        {"SELECT ? IS NULL", date, "0"},
        {"SELECT ? IS NULL", QByteArray("\x00\xff", 2), "0"},
        {"SELECT COALESCE(?, 5)", QVariant(), "5"},
        {"SELECT COALESCE(?, 5)", QVariant(QMetaType::fromType<int>()), "5"},
        {"SELECT COALESCE(?, 5)", 2.5, "2.5"},
        {"SELECT COALESCE(?, 5)", boundAmount("1.25"), "1.25"},
        {"SELECT ? + 1", 41, "42"},
        {"SELECT ? + 1", QVariant::fromValue<qlonglong>(2147483647), "2147483648"},
        {"SELECT ? + 1", 1.5, "2.5"},
        {"SELECT ? + 1", boundAmount("0.1"), "1.1"},
    };
    for (const Case& c : cases) {
        // name() is a null pointer for an untyped QVariant, and a std::string must not be built
        // from that, hence the check below.
        const char* type = c.param.metaType().name();
        SCOPED_TRACE(std::string(c.sql) + " with " + (type ? type : "untyped") + " " + c.param.toString().toStdString());
        try {
            // Reading each answer as an amount lets yes/no, whole and decimal results share one
            // comparison.
            EXPECT_EQ(value::toCurrency(conn().scalar(QString::fromLatin1(c.sql), {c.param})), amount(c.expected));
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Text and dates compare with date-time columns alike; a date-time column
// is filled from text and from dates.
TEST_P(ConnectionTest, DateParametersMeetDateTimeColumns)
{
    // Three ways to fill the column: text, a QDateTime and a bare QDate. The QDate has to be
    // stored as midnight of its day.
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, salDate) VALUES (?, ?), (?, ?), (?, ?)"),
                   {QStringLiteral("before"), QStringLiteral("2025-12-31 23:59:59"), QStringLiteral("midnight"),
                    QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QStringLiteral("march"), QDate(2026, 3, 4)});
    EXPECT_EQ(value::toText(conn().scalar(QStringLiteral("SELECT salDate FROM SalesOrder WHERE salID = ?"),
                                          {QStringLiteral("march")})),
              QStringLiteral("2026-03-04 00:00:00"));
    // Four spellings of the same moment, so each must select the same rows.
    const QVariant newYear[] = {QStringLiteral("2026-01-01"), QStringLiteral("2026-01-01 00:00:00"), QDate(2026, 1, 1),
                                QDateTime(QDate(2026, 1, 1), QTime(0, 0))};
    for (const QVariant& from : newYear) {
        SCOPED_TRACE(from.toString().toStdString());
        // The row at exactly midnight belongs to the result and the one a second earlier does not,
        // which leaves "midnight" and "march".
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SalesOrder WHERE salDate >= ?"), {from}), 2);
    }
}

// 0.1 + 0.2 - 0.3 is not 0 in binary floating point, which the embedded
// file uses for non-whole amounts.
TEST_P(ConnectionTest, MoneyArithmeticIsExact)
{
    const Dialect& d = conn().dialect();
    conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staYingShou, staYiShou, staShangQian) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("S1"), boundAmount("0.1"), boundAmount("0.2"), boundAmount("0.3")});

    // Read back, a result with binary residue is the exact amount.
    ResultSet rs = conn().query(QStringLiteral("SELECT staYingShou + staYiShou AS total FROM StaffFile"));
    ASSERT_EQ(rs.rowCount(), 1);
    // In binary the sum is 0.30000000000000004. Currency keeps four decimals, so the tail
    // disappears on reading.
    EXPECT_EQ(rs[QStringLiteral("total")].toCurrency(), amount("0.3"));
    EXPECT_EQ(rs[QStringLiteral("total")].toCurrency().toString(4), QStringLiteral("0.3000"));

    // Compared and stored through money(), it has no residue.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE %1 <> 0")
                        .arg(d.money(QStringLiteral("staYingShou + staYiShou - staShangQian")))),
              0);
    // Rounds before storing, so that the equality below finds the row; with the binary tail
    // stored, a comparison with 0.3 would miss it.
    conn().execute(QStringLiteral("UPDATE StaffFile SET staShangQian = %1").arg(d.money(QStringLiteral("staYingShou + staYiShou"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staShangQian = ?"), {boundAmount("0.3")}), 1);
}

TEST_P(ConnectionTest, MoneySumsOfManyRowsAreExact)
{
    const Dialect& d = conn().dialect();
    {
        // One transaction around the inserts: committed singly, each of the thousand rows would
        // cost the embedded file a commit of its own.
        Transaction tx(conn());
        conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID) VALUES (?)"), {QStringLiteral("O1")});
        for (int i = 0; i < 1000; ++i)
            conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sodMoney) VALUES (?, ?)"),
                           {QStringLiteral("O1"), boundAmount("0.01")});
        conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sodMoney) VALUES (?, ?)"),
                       {QStringLiteral("O1"), boundAmount("0.005")});
        tx.commit();
    }
    // 1000 * 0.01 + 0.005 = 10.005, with no drift from the thousand additions.
    EXPECT_EQ(amountOf(QStringLiteral("SELECT SUM(sodMoney) FROM SalesOrderDetails")), amount("10.005"));
    // The same sum compared inside the database: money() in the HAVING has to make it equal to the
    // bound amount, which keeps the one group O1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT sod_salID FROM SalesOrderDetails GROUP BY sod_salID "
                                   "HAVING %1 = ?) t")
                        .arg(d.money(QStringLiteral("SUM(sodMoney)"))),
                    {boundAmount("10.005")}),
              1);

    // Into a two-decimal column the half rounds away from zero, as it does
    // in the program, although the binary sum lies just below it.
    conn().execute(QStringLiteral("UPDATE SalesOrder SET salYingShou = "
                                  "(SELECT %1 FROM SalesOrderDetails WHERE sod_salID = salID)")
                       .arg(d.money(QStringLiteral("SUM(sodMoney)"), 2)));
    EXPECT_EQ(amountOf(QStringLiteral("SELECT salYingShou FROM SalesOrder")), amount("10.01"));
    // Reading through Currency could hide a residue in the stored value, so the database compares
    // it as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SalesOrder WHERE salYingShou = ?"), {boundAmount("10.01")}), 1);
}

// Non-whole amounts are exact while |amount| < 10^11: the embedded file
// keeps 15 significant digits of them.
TEST_P(ConnectionTest, MoneyIsExactAtTheEdgeOfItsRange)
{
    // Subtracting and adding the same amount must change nothing, but it makes the database
    // calculate. With -99999999999.9999 the step in between is -100000000000, just at the limit.
    const QString shifted = conn().dialect().money(QStringLiteral("staYingShou - ? + ?"));
    // The first two have eleven digits before the point and four after it, which uses up the 15
    // digits. The last is the smallest step below zero.
    for (const char* text : {"99999999999.9999", "-99999999999.9999", "12345678901.2345", "-0.0001"}) {
        SCOPED_TRACE(text);
        // Each amount reuses the code S1, which must be unique, and the reads below expect a
        // single row.
        conn().execute(QStringLiteral("DELETE FROM StaffFile"));
        conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staYingShou) VALUES (?, ?)"),
                       {QStringLiteral("S1"), boundAmount(text)});
        EXPECT_EQ(amountOf(QStringLiteral("SELECT staYingShou FROM StaffFile")), amount(text));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staYingShou = ?"), {boundAmount(text)}), 1);
        EXPECT_EQ(amountOf(QStringLiteral("SELECT %1 FROM StaffFile").arg(shifted), {boundAmount("0.0001"), boundAmount("0.0001")}),
                  amount(text));
    }
}

// Runs the TEST_P tests above for both database kinds. The plain tests that follow are not part of
// it and run once.
KX_INSTANTIATE_BOTH_KINDS(ConnectionTest);

// Opening: encryption of the embedded file and refused servers.

TEST(EmbeddedEncryption, OpensOnlyWithItsKey)
{
    kx::test::TempDir dir;
    ConnectionParams p;
    p.kind = Kind::Embedded;
    p.file = dir.file(QStringLiteral("secret.db"));
    // Chinese text and both kinds of quote: the key must survive whatever quoting is used to hand
    // it over.
    p.password = QStringLiteral("凯迅-key'\"");
    p.createIfMissing = true;
    {
        // Lives in a block of its own, so the connection is closed before the file is opened again
        // with other keys.
        auto c = openConnection(p);
        c->execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
        c->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("hidden")});
    }
    // From here on an open must find the existing file; a wrong key must not end in a new, empty
    // database.
    p.createIfMissing = false;

    ConnectionParams noKey = p;
    noKey.password.clear();
    EXPECT_THROW(openConnection(noKey), ConnectionError);
    ConnectionParams wrongKey = p;
    wrongKey.password = QStringLiteral("wrong");
    EXPECT_THROW(openConnection(wrongKey), ConnectionError);

    // Opening with the right key after two refused attempts shows that they did no harm to the
    // file.
    auto c = openConnection(p);
    EXPECT_EQ(value::toText(c->scalar(QStringLiteral("SELECT v FROM t"))), QStringLiteral("hidden"));

    // The file holds no readable text.
    QFile f(p.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_FALSE(raw.contains("hidden"));
    // An unencrypted SQLite file begins with this text, so the header has to be enciphered as well
    // as the rows.
    EXPECT_FALSE(raw.startsWith("SQLite format 3"));
}

TEST(EmbeddedOpen, MissingFileIsNotCreatedByTheProgram)
{
    kx::test::TempDir dir;
    ConnectionParams p;
    p.kind = Kind::Embedded;
    p.file = dir.file(QStringLiteral("absent.db"));
    EXPECT_THROW(openConnection(p), ConnectionError);
    // SQLite can create a file when it opens one, so the failed open is also checked for leaving
    // nothing behind.
    EXPECT_FALSE(QFile::exists(p.file));
}

// A settings file whose DbName names a folder or a device: refused as a
// failed connection, whether or not the caller may create the file, and
// left as it was.
TEST(EmbeddedOpen, APathThatIsNotARegularFileIsRefused)
{
    kx::test::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.db")));
    // /dev/zero never comes to an end when read, so the open has to refuse it and not try to read
    // it through.
    for (const QString& file : {dir.file(QStringLiteral("folder.db")), QStringLiteral("/dev/zero")}) {
        for (const bool create : {false, true}) {
            SCOPED_TRACE(file.toStdString() + (create ? " (may create)" : ""));
            ConnectionParams p;
            p.kind = Kind::Embedded;
            p.file = file;
            p.createIfMissing = create;
            EXPECT_THROW(openConnection(p), ConnectionError);
        }
    }
    // A database or a side file made inside the folder by one of the attempts would show here.
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("folder.db"))).isEmpty());
}

TEST(ServerOpen, UnreachableServerRaisesConnectionError)
{
    ConnectionParams p;
    p.kind = Kind::Server;
    p.host = QStringLiteral("127.0.0.1");
    p.port = 1; // nothing listens there
    p.user = QStringLiteral("nobody");
    p.database = QStringLiteral("none");
    // A failing server raises the same error type as a failing embedded file, so a caller can
    // handle both in one place.
    EXPECT_THROW(openConnection(p), ConnectionError);
}

TEST(KindRule, OnlyExactAccessIsEmbedded)
{
    EXPECT_EQ(kindFromDataType(QStringLiteral("ACCESS")), Kind::Embedded);
    // The comparison minds case and blanks, unlike the lookup of section and key in the settings
    // file: "access" and " ACCESS" both mean a server, and so does an empty entry.
    for (const char* other : {"access", "Access", "SQL", "", " ACCESS"})
        EXPECT_EQ(kindFromDataType(QString::fromLatin1(other)), Kind::Server) << other;
}

} // namespace
