#pragma once

#include "data/Connection.h"

#include <QString>

namespace kx::app {

// The connection settings of section "Database" of the settings file, with
// the stored user name and password deciphered. `appDir` ends in "/".
db::ConnectionParams readDatabaseSettings(const QString& iniPath, const QString& appDir);

} // namespace kx::app
