/*
 * Runs the data refresh window modally from a stack object, destroyed on return.
 */
#include "browse/DataRefreshLink.h"

#include "orders/RefurbishForm1.h"
#include "ui/Modal.h"

namespace kx::browse {

void openDataRefresh(QWidget* parent)
{
    orders::TRefurbishForm1 form(parent);
    ui::openModal(form);
}

} // namespace kx::browse
