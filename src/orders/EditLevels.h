#pragma once

#include <QList>
#include <QWidget>

#include <array>
#include <optional>

class QPushButton;
class QTabWidget;

namespace kx::orders {

// The three record levels of an order window: the order, its goods lines
// and its payments.
enum class Level { Order = 0, Line = 1, Receipt = 2 };

// The controls of one level.
struct LevelControls {
    QWidget* panel = nullptr;         // its boxes: usable only while it is edited
    QList<QWidget*> browseButtons;    // 修改, 添加, 删除 (导出, 生成): not while it is edited
    QPushButton* save = nullptr;      // 保存 and 放弃: only while it is edited
    QPushButton* cancel = nullptr;
    QWidget* bar = nullptr;           // its button bar: not while another level is edited
    QWidget* grid = nullptr;          // its list: not while any level is edited
    QWidget* page = nullptr;          // its tab of the detail tabs; null for the order
};

// Edit mode of an order window: one level at a time is edited. Entering it
// makes that level's panel, "保存" and "放弃" usable and everything else
// still: the level's own browse buttons, the lists, the query pages, the
// printing area and the other levels' bars; a line being edited hides the
// payments tab and a payment the lines tab. The edited panel takes the edit
// colour, the lists and query pages the idle colour; leaving gives the
// panel the idle colour again and the rest their standard colours. Each
// level has an insert flag, set by entering for an insert and cleared by
// every way out. The purchase window uses it with its own controls.
class EditLevels {
public:
    void setLevel(Level level, const LevelControls& controls);
    // What every edit mode makes still besides the levels' own controls.
    // `otherListControls` (the inclusion filter) are stilled without a colour.
    void setSurroundings(QTabWidget* detailTabs, const QList<QWidget*>& queryPages, QWidget* printingArea,
                         const QList<QWidget*>& otherListControls = {});

    // The browse look: no level edited.
    void browse();
    void enter(Level level, bool inserting);
    // Leaves the level being edited (no-op in browse mode).
    void leave();

    std::optional<Level> editing() const { return editing_; }
    bool isEditing(Level level) const { return editing_ == level; }
    bool inserting(Level level) const { return inserting_[index(level)]; }

private:
    static int index(Level level) { return static_cast<int>(level); }
    void apply();

    std::array<LevelControls, 3> levels_;
    std::array<bool, 3> inserting_{};
    std::optional<Level> editing_;
    QTabWidget* tabs_ = nullptr;
    QList<QWidget*> queryPages_;
    QWidget* printingArea_ = nullptr;
    QList<QWidget*> otherListControls_;
};

} // namespace kx::orders
