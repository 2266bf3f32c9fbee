#pragma once

#include "db/ResultSet.h"
#include "security/RightCodes.h"
#include "security/UserAccounts.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QTimer;

namespace Ui {
class TUserForm1;
}

namespace kx::users {

using security::AccountFilter;
using security::AccountInput;
using security::RightCode;

// "权限管理": the login accounts the user may see, each with its staff
// node, passwords and rights; a right is granted by ticking its box. A
// user who is not admin sees only his subtree's accounts and can grant
// only what he holds. The admin row keeps a rights template ("默认终端")
// that following accounts take whenever it is saved.
class TUserForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TUserForm1(QWidget* parent = nullptr);
    ~TUserForm1() override;

    void AddClick();
    void ModifyClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();
    void ExportClick();
    void ForbidClick();
    void AllowClick();
    void SaveTemplateClick();
    void AssignTemplateClick();

    bool editing() const { return editing_; }
    // The rights string the right boxes stand for now.
    QString rightsFromBoxes() const;
    QCheckBox* rightBox(const QString& code) const;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRightBoxes();
    void connectControls();
    void applyButtonRights();
    // Non-admin users: every right box unticked, and usable only for the
    // rights the user holds.
    void resetRightBoxes();
    void showRights(const QString& rights);
    void reloadAccounts(std::optional<qint64> landId = {});
    void showCurrentAccount();
    std::optional<qint64> currentLandId() const;
    QString shownAccount() const;
    void showTemplateLabel();
    void setEditing(bool editing);
    bool changedFromRow() const;
    AccountInput input() const;
    void quickSelect(const std::function<bool(const RightCode&)>& matches, bool checked);
    void pickName();
    void pickHighestNode();
    void showServerTime();

    void info(const QString& text) const;
    bool confirm(const QString& text) const;

    std::unique_ptr<Ui::TUserForm1> ui;
    QList<std::pair<RightCode, QCheckBox*>> rightBoxes_; // in the table's order
    QTimer* rowTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    AccountFilter filter_;
    db::ResultSet row_;        // the shown account's Land row
    QString workingRights_;
    bool adding_ = false;
    bool editing_ = false;
    bool boxesTyped_ = false;  // a bound box (remarks, access) was changed
    QString shortName_;        // kept alongside the name box
};

} // namespace kx::users
