#pragma once

class QWidget;

namespace kx::browse {

// Opens the data refresh window modally ("刷新数据" of the statistics
// windows). True when it ran.
bool openDataRefresh(QWidget* parent);

} // namespace kx::browse
