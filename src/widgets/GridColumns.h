#pragma once

#include "widgets/DataGrid.h"

namespace kx::widgets {

// Grid columns as the windows define them: a result-set field, its caption
// and the display format of its kind.
namespace columns {
GridColumn text(const char* field, const char* caption);
GridColumn date(const char* field, const char* caption);
GridColumn money(const char* field, const char* caption);
GridColumn quantity(const char* field, const char* caption); // two decimals, as money
GridColumn whole(const char* field, const char* caption);
GridColumn percent(const char* field, const char* caption, bool grouped);
GridColumn check(const char* field, const char* caption);
GridColumn id();
} // namespace columns

} // namespace kx::widgets
