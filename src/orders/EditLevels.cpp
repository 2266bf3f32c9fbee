/*
 * Keeps the controls of three editing levels in line with one state: browsing, or one level being
 * edited. browse, enter and leave change that state and then call apply, which sets the controls
 * from it. setLevel and setSurroundings only store the controls, so they must come before the
 * first of those calls to have an effect.
 */
#include "orders/EditLevels.h"

#include "data/Session.h"
#include "ui/Colours.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

namespace kx::orders {

void EditLevels::setLevel(Level level, const LevelControls& controls)
{
    levels_[index(level)] = controls;
}

void EditLevels::setSurroundings(QTabWidget* detailTabs, const QList<QWidget*>& queryPages, QWidget* printingArea,
                                 const QList<QWidget*>& otherListControls)
{
    otherListControls_ = otherListControls;
    tabs_ = detailTabs;
    queryPages_ = queryPages;
    printingArea_ = printingArea;
}

// Resets the inserting mark of every level, whereas leave resets only that of the level being
// edited.
void EditLevels::browse()
{
    editing_.reset();
    inserting_ = {};
    apply();
}

void EditLevels::enter(Level level, bool inserting)
{
    editing_ = level;
    inserting_[index(level)] = inserting;
    apply();
}

void EditLevels::leave()
{
    if (!editing_)
        return;
    inserting_[index(*editing_)] = false;
    editing_.reset();
    apply();
}

// Works everything out anew from editing_, so the result does not depend on the state before.
void EditLevels::apply()
{
    const bool browsing = !editing_;
    const QColor edit = ui::fromWindowsColour(session().editColour);
    for (int i = 0; i < 3; ++i) {
        const LevelControls& c = levels_[i];
        const bool mine = editing_ && index(*editing_) == i;
        if (c.panel) {
            c.panel->setEnabled(mine);
            ui::setPanelColour(c.panel, mine ? edit : ui::idleColour());
        }
        for (QWidget* w : c.browseButtons)
            w->setEnabled(browsing);
        for (QWidget* w : {static_cast<QWidget*>(c.save), static_cast<QWidget*>(c.cancel)}) {
            if (w)
                w->setEnabled(mine);
        }
        if (c.bar)
            c.bar->setEnabled(browsing || mine);
        // Every list stands still while a row is edited, the edited level's
        // own too: a scroll would show another row in the boxes being typed.
        if (c.grid) {
            c.grid->setEnabled(browsing);
            ui::setBoxColour(c.grid, browsing ? QColor() : ui::idleColour());
        }
        // A line being edited hides the payments and the other way round.
        if (tabs_ && c.page) {
            // The index is -1 when the page is not among the tabs. Editing at Level::Order hides
            // no tab.
            const int tab = tabs_->indexOf(c.page);
            const bool otherDetail = editing_ && *editing_ != Level::Order && !mine;
            if (tab >= 0)
                tabs_->setTabVisible(tab, !otherDetail);
        }
    }
    for (QWidget* page : queryPages_) {
        page->setEnabled(browsing);
        ui::setPanelColour(page, browsing ? QColor() : ui::idleColour());
    }
    if (printingArea_)
        printingArea_->setEnabled(browsing);
    for (QWidget* w : otherListControls_)
        w->setEnabled(browsing);
}

} // namespace kx::orders
