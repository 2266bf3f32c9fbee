#pragma once

#include "db/Connection.h"
#include "db/ListStatement.h"

#include <QString>

#include <optional>

namespace kx::security {

// The account that bypasses every right test and keeps the rights template.
QString adminAccount();           // "admin"
// The staff code no account may take.
QString reservedAccount();        // "00000000"

// What narrows the account list of the users window.
struct AccountFilter {
    QString shortName;            // lanSimpleName begins with it (literally); empty: no condition
    bool authorisedOnly = false;  // lanVisitSetup = 1
};

// The login's account view (LoginLogic.h) within a user's scope, under
// `filter`, by LandID.
db::ListStatement accountList(const db::Dialect& dialect, const QString& userScope, const AccountFilter& filter = {});

// The rights template ("default terminal"): the admin row's
// lanClientElseVisit; empty when there is no admin row.
QString rightsTemplate(db::Connection& c);
// Whether another account than `code` has this lanName.
bool nameTakenByOther(db::Connection& c, const QString& code, const QString& name);
bool accountExists(db::Connection& c, const QString& code);

// What the basic-information boxes and the right boxes hold; the passwords
// in plain text.
struct AccountInput {
    QString code, name, shortName, highestNode;
    QString password, exportPassword;
    QVariant visitSetup;          // "0" / "1", null when none chosen
    QVariant remarks;
    QString rights;               // the rights string built from the boxes
};

// Writes an account (a new one when `landId` is empty) and returns its
// LandID. Texts are trimmed, passwords enciphered. Accounts other than admin
// are marked as following the template ("1") when their rights equal it,
// "0" otherwise; the admin row keeps the template itself.
qint64 saveAccount(db::Connection& c, std::optional<qint64> landId, const AccountInput& input);

// "保存为默认终端": `rights` becomes the template; the shown account (when
// not admin) follows it; every following account gets it. One transaction.
void saveAsTemplate(db::Connection& c, const QString& rights, const QString& shownAccount);
// "定义为默认终端": the account takes the template and follows it; every
// account other than admin is marked by whether its rights equal the
// template. One transaction. Returns the template.
QString assignTemplate(db::Connection& c, const QString& account);
// "禁止" / "允许": lanVisitSetup of every account but admin.
void setAllAllowed(db::Connection& c, bool allowed);
// "删除": the account's attachments (link name CRM_LAND) and its row, in one
// transaction.
void deleteAccount(db::Connection& c, const QString& account);

} // namespace kx::security
