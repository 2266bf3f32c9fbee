#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace kx::db {

// Creating the shop database. The program itself never creates or alters
// tables; the database tool and the tests do, through these routines.

// The tables of the shop schema that already exist in the database.
QStringList existingSchemaTables(Connection& connection);

// Whether the database holds the shop's account tables (Land and
// StaffFile): a new empty file or another program's database does not.
bool holdsShopTables(Connection& connection);

// Creates every table and index in one transaction. Raises DbError, naming
// the tables, when any of them already exists.
void createSchema(Connection& connection);
// Adds the non-unique indexes that a database made by an earlier version
// lacks (a unique one could meet rows that break it). Quick when they are
// there; the first time on a large database it takes a while, once.
void addMissingIndexes(Connection& connection);

// The reserved rows, written as the administrator-account reset writes them.
// The admin account (login and export password = initialPassword, enciphered).
void writeAdminAccount(Connection& connection, const QString& initialPassword);
// The reserved staff record "00000000" at the top of the hierarchy.
void writeReservedStaff(Connection& connection);
// The blank waybill template "空.fr3" in the attachment table.
void writeBlankWaybillTemplate(Connection& connection);

// The administrator-account reset without its messages: the admin account
// (enabled, both passwords = `password`) and the reserved staff record are
// written anew in one transaction. The login runs it when no admin account
// is left, kaixun-dbinit --reset-admin when a shop has locked itself out.
void resetAdminAccount(Connection& connection, const QString& password);

// createSchema, then every reserved row, all in one transaction.
void initializeDatabase(Connection& connection, const QString& initialAdminPassword);

// Server kind: creates the database `params.database` when it is missing,
// through the server's maintenance database "postgres". Returns true when
// it was created.
bool ensureServerDatabase(const ConnectionParams& params);

// The initial admin password: [Security] InitialAdminPassword of the
// settings file, "admin" when it is not set.
QString initialAdminPassword(const QString& settingsFile);

// Placeholder content of the blank waybill template.
QByteArray blankWaybillTemplate();

} // namespace kx::db
