/*
 * Builds the sales order list's statement from a selection and an inclusion filter, and writes the
 * flag that filter reads. salesOrderList joins the conditions and leaves the SELECT itself to the
 * store.
 */
#include "orders/SalesOrderConditions.h"

#include "orders/ChooserLookup.h"

namespace kx::orders {

db::SqlCondition selectionCondition(const db::Dialect& dialect, const OrderSelection& selection, const QDate& today)
{
    return selectionCondition(dialect, SalesListColumns, selection, today);
}

db::SqlCondition inclusionCondition(const db::Dialect&, Inclusion inclusion)
{
    // Any value but 0 reads as yes, whichever kind wrote it.
    switch (inclusion) {
    case Inclusion::All:
        return {};
    case Inclusion::Included:
        return {QStringLiteral("s.salYn <> ?"), {0}};
    case Inclusion::Excluded:
        // A null salYn counts as excluded. The comparison in the branch above is null for such a
        // row and leaves it out, so each order falls under exactly one of the two filters.
        return {QStringLiteral("s.salYn = ? OR s.salYn IS NULL"), {0}};
    }
    return {};
}

// Today's list ignores the inclusion filter, so an excluded order still shows there.
bool takesInclusion(const OrderSelection& selection) { return selection.kind != OrderSelection::Kind::Today; }

db::ListStatement salesOrderList(const SalesOrderStore& store, const OrderSelection& selection, Inclusion inclusion,
                                 const QDate& today)
{
    const db::Dialect& dialect = store.connection().dialect();
    db::SqlCondition condition;
    addCondition(condition, selectionCondition(dialect, selection, today));
    if (takesInclusion(selection))
        addCondition(condition, inclusionCondition(dialect, inclusion));
    return store.orderList(condition);
}

void setIncluded(db::Connection& c, qint64 orderId, bool included)
{
    // The yes value comes from the dialect, while no is 0 on both kinds, matching the comparisons
    // above.
    c.execute(QStringLiteral("UPDATE SalesOrder SET salYn = ? WHERE ID = ?"),
              {included ? c.dialect().trueValue() : 0, orderId});
}

} // namespace kx::orders
