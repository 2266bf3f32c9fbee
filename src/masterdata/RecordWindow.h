#pragma once

#include "masterdata/RecordRules.h"
#include "masterdata/RecordStore.h"
#include "masterdata/RecordWindowConfig.h"
#include "db/ListStatement.h"

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kx::db {
class BackgroundRead;
class ResultSet;
class RowEditor;
} // namespace kx::db

namespace kx::widgets {
class DataGrid;
class PickerBox;
} // namespace kx::widgets

namespace kx::masterdata {

// The controls every record window has. A file's window builds them from
// its own form and hands them over; the record window never looks them up.
// The four files give each shared control the same component name, so
// standardControls() reads them from any of their forms.
struct RecordControls {
    QWidget* recordPanel = nullptr;  // the record boxes ("基本信息" left)
    QWidget* picturePanel = nullptr;
    widgets::DataGrid* grid = nullptr;
    QComboBox* filter = nullptr;     // the bar's filter drop-down
    QLabel* searchLabel = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* query = nullptr;    // 查询
    QPushButton* exportButton = nullptr; // 导出
    QPushButton* modify = nullptr;   // 修改
    QPushButton* add = nullptr;      // 添加
    QPushButton* remove = nullptr;   // 删除
    QPushButton* save = nullptr;     // 保存
    QPushButton* cancel = nullptr;   // 放弃
    QPushButton* exit = nullptr;     // 退出
    QPushButton* loadPicture = nullptr;  // 载入图片
    QPushButton* storePicture = nullptr; // 保存载入
    QPushButton* clearPicture = nullptr; // 清除图片
    QCheckBox* showPicture = nullptr;    // 显/隐图片
    QCheckBox* showMasked = nullptr;     // 显/隐联系方式 (or the file's own masked values)
    QLineEdit* picturePath = nullptr;    // 图片原始地址
    QLabel* picture = nullptr;           // the stored picture
    QLabel* preview = nullptr;           // a loaded, not yet stored picture
    QLabel* clock = nullptr;             // 主机时间
    QLineEdit* codeBox = nullptr;
    QLineEdit* idBox = nullptr;
    QComboBox* property = nullptr;       // optional
    widgets::PickerBox* picker = nullptr; // optional (leader, staff of a customer)
};

// The shared controls of a record file's form (the generated Ui class):
// the same names in all four files. The optional property drop-down and
// picker box are left to the file.
template <class Form>
RecordControls standardControls(const Form& ui)
{
    RecordControls c;
    c.recordPanel = ui.RzPanel2;
    c.picturePanel = ui.RzPanel3;
    c.grid = ui.cxGrid1;
    c.filter = ui.RzComboBox1;
    c.searchLabel = ui.RzLabel4;
    c.search = ui.RzEdit1;
    c.query = ui.RzButton1;
    c.exportButton = ui.RzButton2;
    c.modify = ui.RzButton3;
    c.add = ui.RzButton4;
    c.remove = ui.RzButton5;
    c.save = ui.RzButton6;
    c.cancel = ui.RzButton7;
    c.exit = ui.RzButton8;
    c.loadPicture = ui.RzButton9;
    c.storePicture = ui.RzButton10;
    c.clearPicture = ui.RzButton11;
    c.showPicture = ui.RzCheckBox1;
    c.showMasked = ui.RzCheckBox2;
    c.picturePath = ui.RzEdit2;
    c.picture = ui.Image1;
    c.preview = ui.Image2;
    c.clock = ui.RzLabel2;
    c.codeBox = ui.RzEdit3;
    c.idBox = ui.DBEdit1;
    return c;
}

// The record window shared by the staff, customer, product and supplier
// files: the record panel over the list, browse/insert/edit modes, saving
// in its fixed order, cancelling, deleting with reference checks, pictures,
// search, filter, masks and export. A file's window supplies a
// configuration and its controls, and overrides the hooks where it differs.
class TRecordWindow : public QDialog {
    Q_OBJECT

public:
    ~TRecordWindow() override;

    RecordMode mode() const { return mode_; }
    bool picturePending() const { return pending_; }
    const RecordWindowConfig& config() const { return config_; }

    // The button handlers; the buttons call them, tests may too.
    void AddClick();
    void ModifyClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();
    void QueryClick();
    void ExportClick();
    void LoadPictureClick();
    void StorePictureClick();
    void ClearPictureClick();
    void PictureDblClick();
    void PickerClick();

    // Closing in insert or edit mode asks as "放弃" does first.
    void reject() override;

protected:
    TRecordWindow(RecordWindowConfig config, QWidget* parent);

    // Wires the controls, colours the boxes and loads the base list; the
    // file's constructor calls it once its form is set up.
    void bind(const RecordControls& controls);

    // Hooks for the files' differences.
    // After the row was written and read back (the staff file updates the
    // login account).
    virtual void afterPost(const db::RowEditor& row);
    // The name shown in the picker box for a code.
    virtual QString pickerName(const QString& code) const;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const RecordControls& controls() const { return c_; }
    const RecordStore& store() const { return store_; }
    // The current row's value of a column (null without a current row).
    QVariant current(const QString& column) const;

private:
    void FormShow();
    void showServerTime(); // the clock label, "主机时间: ..."
    void applyRights();
    void fillDropDowns();
    void readDropDowns(); // the waiting statements, in the background
    void showDropDowns(const std::vector<db::ResultSet>& values, bool keepFilterText = false);
    void applyMask();
    void setMode(RecordMode mode);
    void leaveEditMode();
    // "放弃": leaves insert or edit mode, asking first when something was
    // typed; false when the user chose to go on editing.
    bool discardEdits();
    // Shows the current row's bound values at once, and restarts the timer
    // that loads the plain boxes and the picture.
    void rowChanged();
    void showBoundValues();
    void showPlainValues(); // the 50 ms timer's work
    void showStoredPicture();
    void clearPictureView();
    void dropPreview();
    void reload(const ListRequest& request, const QVariant& keepId = {});
    void cancelChanges();
    bool changedBeyondBoundFields() const;
    QString boxValue(const QString& column) const;
    QVariant storedValue(const RecordField& field) const;
    void filterChosen(const QString& text);
    void moneyBoxEntered(QLineEdit* box);
    void resetSearch();
    void resetFilter();
    void info(const QString& text) const;
    bool confirm(const QString& text) const;

    // A bound field with its box and the "***" box over it, looked up by
    // name once when the controls are bound instead of on every row change.
    struct FieldBox {
        RecordField field;
        QLineEdit* edit = nullptr;  // text, date and money boxes
        QComboBox* combo = nullptr; // drop-downs
        QLineEdit* mask = nullptr;
        QWidget* widget() const;
        QString text() const;
        void setText(const QString& text) const;
        void clear() const;
    };

    // The label of a box on the form ("离职"), for messages about it.
    QString fieldLabel(const FieldBox& box) const;
    // Every date and money box holds what its column can store; else says
    // which box does not, puts the cursor there and returns false.
    bool boxesStorable() const;

    RecordWindowConfig config_;
    RecordStore store_;
    RecordControls c_;
    QList<FieldBox> boxes_; // one per config_.fields entry, in its order
    db::BackgroundRead* dropDownRead_ = nullptr; // the drop-downs' values of a large table
    std::vector<db::BoundSql> dropDownStatements_; // waiting for the list's keys
    QTimer* rowTimer_ = nullptr;   // Timer2: 50 ms after the last scroll
    QTimer* clockTimer_ = nullptr; // Timer1: the server clock
    RecordMode mode_ = RecordMode::Browse;
    ListRequest lastRequest_;
    bool rowEdited_ = false;  // a bound box was typed into
    bool filling_ = false;    // the window itself is filling boxes
    bool pending_ = false;    // a picture was loaded and not yet stored
    QString pendingPath_;
    QVariant pendingId_;
};

} // namespace kx::masterdata
