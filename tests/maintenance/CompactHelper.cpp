// maintenance_compact_helper FILE PASSWORD: compacts the file; exit code 0
// when it was replaced, 1 when the compaction failed, 2 for wrong arguments.

#include "maintenance/DatabaseFileMaintenance.h"

#include <QString>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    return kx::CompactDatabaseFile(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(argv[2])) ? 0 : 1;
}
