#pragma once

#include "orders/WaybillTemplate.h"

#include <QDialog>
#include <QHash>
#include <QUndoStack>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QGraphicsScene;
class QListWidgetItem;

namespace Ui {
class TWaybillDesignerForm1;
}

namespace kx::orders {

class WaybillPageItem;
class WaybillTextItem;

// "快递模板设计": a carrier's waybill template at true size (scene units are
// millimetres) over its scanned form. Text objects are added, dragged,
// resized and formatted here; every change of the page goes through the undo
// stack. Saving writes the template file; the blank 空.fr3 is never
// overwritten, saving it asks for a new name.
class TWaybillDesignerForm1 : public QDialog {
    Q_OBJECT

public:
    // `path` is the file the template came from, `reportDir` the ReportFr3
    // folder the save dialog starts in.
    TWaybillDesignerForm1(const WaybillTemplate& waybill, const QString& path, const QString& reportDir,
                          QWidget* parent = nullptr);
    ~TWaybillDesignerForm1() override;

    const WaybillTemplate& waybill() const { return waybill_; }
    QString path() const { return path_; }
    // Unsaved changes: any edit since the last save, the print offset included.
    bool isModified() const;
    // Screen scale of the page: 1.0 is true size.
    double zoom() const { return zoom_; }

    // The variables a text may name, in the order offered: code and meaning.
    static const QList<QPair<QString, QString>>& variables();

public slots:
    void addText();         // "添加文本"
    void deleteSelected();  // "删除"
    void chooseBackground(); // "背景图片"
    // "保存": to the file the template came from; the blank template and a
    // template without a file ask for a name. False when nothing was written.
    bool save();
    bool saveAs();          // "另存为"
    void zoomIn();
    void zoomOut();
    void zoomReset();
    // Moves the selected objects by (dx, dy) millimetres.
    void nudge(double dxMm, double dyMm);

    // Esc and the window's close button: unsaved changes are offered for
    // saving first; a save that did not happen keeps the window open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the undo stack restores: the objects of the page. The print
    // offset is a setting of the printer, not of the design, and stays out.
    struct Content {
        QList<WaybillText> texts;
        QList<WaybillPicture> pictures;
        bool operator==(const Content&) const = default;
    };
    class ContentCommand;

    Content content() const { return {waybill_.texts, waybill_.pictures}; }
    void apply(const Content& content);
    // Pushes one undoable change made by `edit` to a copy of the page;
    // nothing when it changes nothing. Text typing merges per object.
    void change(const QString& label, const std::function<void(Content&)>& edit, const QString& mergeKey = {});
    // Changes every selected object.
    void changeSelected(const QString& label, const std::function<void(WaybillText&)>& edit);
    // Takes the positions and sizes the mouse left the objects at.
    void commitDrag(bool resized);

    void syncScene();
    void showSelection();
    QStringList selectedNames() const;
    void applyZoom();
    void insertVariable(QListWidgetItem* item);
    void textEdited();
    bool writeTo(const QString& path);
    // Asks to save unsaved changes; false keeps the window open.
    bool confirmClose();

    std::unique_ptr<Ui::TWaybillDesignerForm1> ui;
    WaybillTemplate waybill_;
    QString path_;
    QString reportDir_;
    QUndoStack undo_;
    bool offsetModified_ = false;
    double zoom_ = 1.0;
    QGraphicsScene* scene_ = nullptr;
    WaybillPageItem* page_ = nullptr;
    QHash<QString, WaybillTextItem*> items_;
    QButtonGroup* horizontal_ = nullptr;
    QButtonGroup* vertical_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
};

} // namespace kx::orders
