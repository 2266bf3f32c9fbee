#pragma once

class QWidget;

namespace kx::browse {

// Opens the data refresh window over `parent` and returns once it is
// closed; true when it ran a refresh.
bool openDataRefresh(QWidget* parent);

} // namespace kx::browse
