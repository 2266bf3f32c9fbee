#include "browse/DataRefreshLink.h"

namespace kx::browse {

bool openDataRefresh(QWidget* /*parent*/)
{
    return false;
}

} // namespace kx::browse
