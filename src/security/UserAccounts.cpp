/*
 * Builds the account list and reads, saves and deletes accounts, which are rows of table Land. An
 * account's rights string stands in lanElseVisit. The column lanClientElseVisit has two meanings:
 * in the admin row it holds the rights template, in other rows a mark that tells whether the
 * account follows that template. Saving an account compares its rights with the template to set
 * the mark, and a changed template reaches the other accounts through it. Changes that need
 * several statements run in one transaction.
 */
#include "security/UserAccounts.h"

#include "data/Crypt.h"
#include "db/RowEditor.h"
#include "db/Transaction.h"
#include "db/Visibility.h"
#include "security/LoginLogic.h"

namespace kx::security {

namespace {

// The two marks for lanClientElseVisit outside the admin row. They are texts because the same
// column holds a whole rights string in the admin row.
const QString Following = QStringLiteral("1");
const QString NotFollowing = QStringLiteral("0");

// Sets the mark of the accounts other than admin again by comparing rights. The admin row must
// stay out, since the mark would overwrite the template kept in the same column.
void markFollowers(db::Connection& c, const QString& rightsTemplate)
{
    // A null rights string compares as unknown, so it takes the ELSE branch:
    // it differs from every template.
    c.execute(QStringLiteral("UPDATE Land SET lanClientElseVisit = CASE WHEN lanElseVisit = ? THEN ? ELSE ? END "
                             "WHERE lanBarbarismCode <> ?"),
              {rightsTemplate, Following, NotFollowing, adminAccount()});
}

} // namespace

QString adminAccount() { return QStringLiteral("admin"); }
QString reservedAccount() { return QStringLiteral("00000000"); }

// Conditions and parameters are added in step, because each parameter belongs to the placeholder
// at its position. With both filters set the order is the scope's parameters, the name prefix,
// then 1.
db::ListStatement accountList(const db::Dialect& dialect, const QString& userScope, const AccountFilter& filter)
{
    const db::SqlCondition visible = db::visibilityCondition(dialect, userScope, QStringLiteral("StaffFile.AllLeaderVsSelfCode"));
    db::ListStatement s;
    s.columns = accountViewColumns();
    s.from = accountViewFrom();
    // The brackets keep the scope condition whole if it contains an OR; otherwise an AND added
    // below would bind to its last part only.
    s.where = QLatin1Char('(') + visible.sql + QLatin1Char(')');
    s.params = visible.params;
    if (!filter.shortName.isEmpty()) {
        s.where += QStringLiteral(" AND ") + dialect.prefixCondition(QStringLiteral("Land.lanSimpleName"));
        s.params << db::Dialect::likePrefix(filter.shortName);
    }
    if (filter.authorisedOnly) {
        s.where += QStringLiteral(" AND Land.lanVisitSetup = ?");
        s.params << 1;
    }
    s.key = QStringLiteral("LandID");
    s.keyExpression = QStringLiteral("Land.LandID");
    return s;
}

QString rightsTemplate(db::Connection& c)
{
    return db::value::toText(
        c.scalar(QStringLiteral("SELECT lanClientElseVisit FROM Land WHERE lanBarbarismCode = ?"), {adminAccount()}));
}

// The account's own row is left out, so saving it again under an unchanged name is no clash. Both
// texts are trimmed because saveAccount stores them trimmed.
bool nameTakenByOther(db::Connection& c, const QString& code, const QString& name)
{
    return db::value::toInt64(c.scalar(
               QStringLiteral("SELECT COUNT(*) FROM Land WHERE lanName = ? AND lanBarbarismCode <> ?"),
               {name.trimmed(), code.trimmed()})) > 0;
}

bool accountExists(db::Connection& c, const QString& code)
{
    return db::value::toInt64(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Land WHERE lanBarbarismCode = ?"),
                                       {code.trimmed()})) > 0;
}

qint64 saveAccount(db::Connection& c, std::optional<qint64> landId, const AccountInput& input)
{
    // Trimmed before the comparison with admin below, so " admin " is also treated as the admin
    // row.
    const QString code = input.code.trimmed();
    db::RowEditor row(c, QStringLiteral("Land"));
    if (landId)
        row.edit(*landId);
    else
        row.append();
    row.setValue(QStringLiteral("lanBarbarismCode"), code);
    row.setValue(QStringLiteral("lanName"), input.name.trimmed());
    row.setValue(QStringLiteral("lanSimpleName"), input.shortName.trimmed());
    row.setValue(QStringLiteral("lanElseVisit"), input.rights);
    // For admin the column is not set at all, so saving that account leaves the template as it
    // was.
    if (code != adminAccount())
        row.setValue(QStringLiteral("lanClientElseVisit"),
                     input.rights == rightsTemplate(c) ? Following : NotFollowing);
    row.setValue(QStringLiteral("lanPassword"), CryptText(input.password, Encipher));
    row.setValue(QStringLiteral("lanEducePassWord"), CryptText(input.exportPassword, Encipher));
    row.setValue(QStringLiteral("lanRecordVisit"), input.highestNode.trimmed());
    row.setValue(QStringLiteral("lanVisitSetup"), input.visitSetup);
    row.setValue(QStringLiteral("lanRemarks"), input.remarks);
    return db::value::toInt64(row.post());
}

// The order matters: the shown account must carry the mark before the last statement, which finds
// the accounts to update by that mark alone.
void saveAsTemplate(db::Connection& c, const QString& rights, const QString& shownAccount)
{
    db::inTransaction(c, [&] {
        c.execute(QStringLiteral("UPDATE Land SET lanClientElseVisit = ? WHERE lanBarbarismCode = ?"),
                  {rights, adminAccount()});
        if (shownAccount != adminAccount())
            c.execute(QStringLiteral("UPDATE Land SET lanClientElseVisit = ? WHERE lanBarbarismCode = ?"),
                      {Following, shownAccount});
        c.execute(QStringLiteral("UPDATE Land SET lanElseVisit = ? WHERE lanClientElseVisit = ?"), {rights, Following});
    });
}

QString assignTemplate(db::Connection& c, const QString& account)
{
    QString rights;
    db::inTransaction(c, [&] {
        rights = rightsTemplate(c);
        c.execute(QStringLiteral("UPDATE Land SET lanElseVisit = ?, lanClientElseVisit = ? WHERE lanBarbarismCode = ?"),
                  {rights, Following, account});
        // The other accounts are compared as well, so one whose rights happen to equal the
        // template becomes a follower, and one whose rights differ loses the mark.
        markFollowers(c, rights);
    });
    return rights;
}

void setAllAllowed(db::Connection& c, bool allowed)
{
    c.execute(QStringLiteral("UPDATE Land SET lanVisitSetup = ? WHERE lanBarbarismCode <> ?"),
              {allowed ? 1 : 0, adminAccount()});
}

void deleteAccount(db::Connection& c, const QString& account)
{
    // The attachments are tied to the account by its code, not by LandID. One transaction keeps
    // the two deletions together.
    db::inTransaction(c, [&] {
        c.execute(QStringLiteral("DELETE FROM crm_blob WHERE bLinkTableName = ? AND bLinkCode = ?"),
                  {QStringLiteral("CRM_LAND"), account});
        c.execute(QStringLiteral("DELETE FROM Land WHERE lanBarbarismCode = ?"), {account});
    });
}

} // namespace kx::security
