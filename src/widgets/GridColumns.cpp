#include "widgets/GridColumns.h"

#include "data/GridExport.h"

namespace kx::widgets {

namespace columns {

GridColumn text(const char* field, const char* caption)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    return c;
}

GridColumn date(const char* field, const char* caption)
{
    GridColumn c = text(field, caption);
    c.displayFormat = QString::fromLatin1(DateDisplayFormat);
    return c;
}

GridColumn quantity(const char* field, const char* caption)
{
    return money(field, caption);
}

GridColumn money(const char* field, const char* caption)
{
    GridColumn c = text(field, caption);
    c.displayFormat = QString::fromLatin1(MoneyDisplayFormat);
    return c;
}

GridColumn whole(const char* field, const char* caption)
{
    GridColumn c = text(field, caption);
    c.displayFormat = QString::fromLatin1(WholeDisplayFormat);
    return c;
}

GridColumn percent(const char* field, const char* caption, bool grouped)
{
    GridColumn c = text(field, caption);
    c.displayFormat = QString::fromLatin1(grouped ? GroupedPercentDisplayFormat : PercentDisplayFormat);
    return c;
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
