#pragma once

#include "db/ResultSet.h"
#include "masterdata/Pickers.h"
#include "widgets/DataGrid.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

namespace kx::masterdata {

// Everything in which the four pickers differ.
struct ProfileConfig {
    QString selectList;      // the select list
    QString from;            // the table or joins
    QString chainColumn;     // the visibility condition's column; empty = everyone sees every row
    QString searchColumn;    // the short name the search box matches
    bool newestFirst = false; // ordered by ID, descending
    // The columns of the chosen record; empty = not part of the answer.
    QString codeColumn;
    QString nameColumn;
    QString abbreviationColumn;
    QString priceColumn;
    QList<widgets::GridColumn> columns;
    QString keyExpression; // ID as `from` names it beside a join ("c.ID"); empty = ID
};

// The controls every picker has.
struct ProfileControls {
    widgets::DataGrid* grid = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* query = nullptr;       // 查询
    QPushButton* ok = nullptr;          // 确定
    QPushButton* returnEmpty = nullptr; // 返回空值
    QPushButton* cancel = nullptr;      // 取消
};

// The shared picker window: a list with a short-name search; "确定" (or a
// double-click on a row) answers the current row, "返回空值" answers "return
// empty", "取消" answers nothing.
class TProfileForm : public QDialog {
    Q_OBJECT

public:
    ~TProfileForm() override;

    void QueryClick();
    void OkClick();
    void ReturnEmptyClick();
    void CancelClick();

    // Places the cursor on the row of `code` (the caller's current value).
    void startAt(const QString& code) { locate(code); }
    const PickerResult& answer() const { return answer_; }

protected:
    TProfileForm(ProfileConfig config, QWidget* parent);
    // Wires the controls and loads the list.
    void bind(const ProfileControls& controls);
    // Loads the list; `search` empty = every row. Returns the rows shown
    // at once (every row of a list shorter than a page).
    int load(const QString& search = {});
    // Places the cursor on the row whose code is `code`; false when absent.
    bool locate(const QString& code);

    bool eventFilter(QObject* watched, QEvent* event) override;

    const ProfileControls& controls() const { return c_; }
    const ProfileConfig& config() const { return config_; }

private:
    ProfileConfig config_;
    ProfileControls c_;
    PickerResult answer_;
};

// The shared controls of a picker form generated from its .ui file (the
// four forms give them the same names).
template <class Form>
ProfileControls profileControlsOf(Form& ui)
{
    return {ui.cxGrid1, ui.RzEdit1, ui.RzButton1, ui.RzButton2, ui.RzButton3, ui.RzButton4};
}

} // namespace kx::masterdata
