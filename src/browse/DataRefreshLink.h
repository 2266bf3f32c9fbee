#pragma once

class QWidget;

namespace kx::browse {

// Opens the data refresh window modally ("刷新数据" of the statistics
// windows) and returns when it is closed.
void openDataRefresh(QWidget* parent);

} // namespace kx::browse
