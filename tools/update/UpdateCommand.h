#pragma once

#include <QByteArray>
#include <QString>

namespace kx::tools {

// The upgrade program `update`: replaces the program `Kaixun` of its folder
// with the newest copy stored in the server database (link name
// "CRM_VERSION"), once that copy has shown that it runs here and is the
// version it was stored as. Any failure leaves the installed program as it
// was.

struct UpdateOptions {
    QString programDir;      // the folder of Kaixun, Kaixun.INI and dll/
    int waitSeconds = 60;    // how long the old program may take to end
    bool startNew = true;    // start the new program once installed
};

// Runs the upgrade. Returns 0 when installed (and started); otherwise
// non-zero with the reason in `message`, which is also written to the
// folder's error log.
int runUpdate(const UpdateOptions& options, QString* message);

// Whether the first bytes of a file (its ELF header) describe a program for
// the same machine as `reference` (the running upgrade program's own
// header): ELF magic, class, byte order, machine, and an executable or
// position-independent type.
bool sameMachineExecutable(const QByteArray& header, const QByteArray& reference);

} // namespace kx::tools
