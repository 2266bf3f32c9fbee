// The picture panel of the record window: showing, opening, loading,
// storing and clearing a record's picture.

#include "masterdata/RecordWindow.h"

#include "data/AttachmentStore.h"
#include "data/CommonRoutines.h"
#include "data/Session.h"
#include "ui/Dialogs.h"
#include "ui/MessageRoutines.h"
#include "widgets/DataGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace kx::masterdata {
namespace {

const QString PhotoFlag = QStringLiteral("1");

void showPixmap(QLabel* label, const QString& file)
{
    const QPixmap pixmap(file);
    if (pixmap.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(QStringLiteral("暂无图片"));
        return;
    }
    // Scaled into the box inside its frame: a picture as large as the whole
    // label would ask the layout for the frame's width more and move the
    // record panel beside it.
    label->setPixmap(pixmap.scaled(label->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Where a loaded picture is copied in the scratch folder; empty when the
// picture was chosen from there and so is its own copy.
QString scratchCopyOf(const QString& picture)
{
    const QString copy = QDir(session().TmpDir).filePath(QFileInfo(picture).fileName());
    return QFileInfo(copy).absoluteFilePath() != QFileInfo(picture).absoluteFilePath() ? copy : QString();
}

} // namespace

void TRecordWindow::clearPictureView()
{
    controls().picture->setPixmap(QPixmap());
    controls().picture->setText(QStringLiteral("暂无图片"));
}

// With "显/隐图片" checked the stored picture is extracted, shown and the
// extracted file removed again; otherwise the panel stays empty.
void TRecordWindow::showStoredPicture()
{
    clearPictureView();
    if (!controls().showPicture->isChecked())
        return;
    const QString code = db::value::toText(current(config().codeColumn));
    QString file;
    if (code.isEmpty() || !SaveBlobToFile(config().linkName, code, PhotoFlag, session().TmpDir, &file))
        return;
    showPixmap(controls().picture, file);
    QFile::remove(file);
}

void TRecordWindow::PictureDblClick()
{
    if (!controls().showPicture->isChecked()) {
        ShowInfo(QStringLiteral("请选中\"显/隐图片\"!"));
        return;
    }
    QString file;
    if (!SaveBlobToFile(config().linkName, db::value::toText(current(config().codeColumn)), PhotoFlag,
                        session().TmpDir, &file)) {
        ShowInfo(QStringLiteral("数据库里没有图片!"));
        return;
    }
    ShellOpen(file);
}

void TRecordWindow::dropPreview()
{
    controls().preview->hide();
    controls().preview->setPixmap(QPixmap());
}

void TRecordWindow::LoadPictureClick()
{
    pendingId_ = current(QStringLiteral("ID"));
    const QString chosen = ui::dialogs().choosePicture(QStringLiteral("载入图片"));
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    QLabel* preview = controls().preview;
    preview->setGeometry(controls().picture->geometry());
    showPixmap(preview, chosen);
    preview->show();
    preview->raise();
    // A copy in the scratch folder, as the stored picture is taken from
    // there when it is shown again.
    QDir().mkpath(session().TmpDir);
    if (const QString copy = scratchCopyOf(chosen); !copy.isEmpty()) {
        ForceDeleteFile(copy);
        QFile::copy(chosen, copy);
    }
    pendingPath_ = chosen;
    reload(lastRequest_, pendingId_);
    pending_ = true;
}

void TRecordWindow::StorePictureClick()
{
    if (!pending_) {
        info(QStringLiteral("请先载入图片!"));
        return;
    }
    const QVariant id = pendingId_.isValid() ? pendingId_ : current(QStringLiteral("ID"));
    if (!db::value::toText(current(config().photoColumn)).isEmpty() &&
        !confirm(QStringLiteral("将替换掉数据库中原有图片,需要继续吗?"))) {
        dropPreview();
        pending_ = false;
        pendingPath_.clear();
        reload(lastRequest_, id);
        return;
    }
    const QString code = db::value::toText(current(config().codeColumn));
    if (!LoadFileToBlob(config().linkName, code, PhotoFlag, pendingPath_, false)) {
        // The store logged why; the path is not recorded for a picture that
        // was not stored.
        info(QStringLiteral("图片保存失败!"));
        return;
    }
    store().setPhotoAddress(id, pendingPath_);
    if (const QString copy = scratchCopyOf(pendingPath_); !copy.isEmpty())
        QFile::remove(copy);
    dropPreview();
    reload(lastRequest_, id);
    info(QStringLiteral("图片已保存!"));
    pending_ = false;
    pendingPath_.clear();
}

void TRecordWindow::ClearPictureClick()
{
    if (db::value::toText(current(config().photoColumn)).isEmpty()) {
        info(QStringLiteral("没有图片！"));
        return;
    }
    if (!confirm(QStringLiteral("将清空图片,确认继续吗?")))
        return;
    const QVariant id = current(QStringLiteral("ID"));
    store().clearPicture(db::value::toText(current(config().codeColumn)), id);
    reload(lastRequest_, id);
    info(QStringLiteral("图片已清除!"));
}

} // namespace kx::masterdata
