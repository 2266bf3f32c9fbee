/*
 * Builds the descriptions of grid columns: text() sets field and caption, and the other kinds
 * start from it and add a display format, a check box or a width.
 */
#include "widgets/GridColumns.h"

#include "data/GridExport.h"

namespace kx::widgets {

namespace columns {

namespace {

GridColumn formatted(const char* field, const char* caption, const char* displayFormat)
{
    GridColumn c = text(field, caption);
    c.displayFormat = QString::fromLatin1(displayFormat);
    return c;
}

} // namespace

GridColumn text(const char* field, const char* caption)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    // The caption is decoded as UTF-8 so it can hold Chinese; the field name above is read as
    // Latin-1, which suits plain ASCII names.
    c.caption = QString::fromUtf8(caption);
    return c;
}

GridColumn date(const char* field, const char* caption)
{
    return formatted(field, caption, DateDisplayFormat);
}

GridColumn quantity(const char* field, const char* caption)
{
    // Goes through money(), so a change to the money format changes quantities too.
    return money(field, caption);
}

GridColumn money(const char* field, const char* caption)
{
    return formatted(field, caption, MoneyDisplayFormat);
}

GridColumn whole(const char* field, const char* caption)
{
    return formatted(field, caption, WholeDisplayFormat);
}

GridColumn percent(const char* field, const char* caption, bool grouped)
{
    // The flag picks between two formats and changes nothing else.
    return formatted(field, caption, grouped ? GroupedPercentDisplayFormat : PercentDisplayFormat);
}

GridColumn check(const char* field, const char* caption)
{
    GridColumn c = text(field, caption);
    c.checkBox = true;
    return c;
}

GridColumn id()
{
    GridColumn c = text("ID", "ID");
    c.width = 56;
    return c;
}

} // namespace columns

} // namespace kx::widgets
