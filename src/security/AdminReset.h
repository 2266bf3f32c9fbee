#pragma once

namespace kx::security {

// Recreates the reserved admin account (login and export password = the
// initial admin password setting) and the reserved staff record, reports
// it, then closes the connection and the main window: the program ends and
// the user logs in again. Used by the login (no admin account left) and by
// the database initialisation.
void ResetAdminAccount();

} // namespace kx::security
