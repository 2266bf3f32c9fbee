#include "ui/Dialogs.h"

#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace kx::ui {
namespace {

// The window a box belongs to, so the box is centred on it: the modal
// window in front, else the active window, else the main window.
QWidget* parentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* main = mainWindow();
    return main && main->isVisible() ? main : nullptr;
}

// What a title bar takes beside its text: the window manager's buttons and margins.
constexpr int TitleBarButtonsWidth = 120;

// The captions the program's message boxes give their buttons.
const QString& buttonCaption(QMessageBox::StandardButton button)
{
    static const QString ok = QStringLiteral("确定"), cancel = QStringLiteral("取消"), yes = QStringLiteral("是"),
                         no = QStringLiteral("否");
    switch (button) {
    case QMessageBox::Cancel: return cancel;
    case QMessageBox::Yes: return yes;
    case QMessageBox::No: return no;
    default: return ok;
    }
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, caption, text, buttons, parentWindow());
    for (QAbstractButton* button : box.buttons())
        button->setText(buttonCaption(box.standardButton(button)));
    // A box as narrow as a short text ("测试通过!") leaves the window manager
    // too little title bar for its caption. QMessageBox ignores a minimum
    // width, so a spacer in its layout holds it open.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QString title = caption == Dialogs::applicationTitle()
                                  ? caption
                                  : caption + QStringLiteral(" — ") + Dialogs::applicationTitle();
        const int width = box.fontMetrics().horizontalAdvance(title) + TitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.setDefaultButton(byDefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// How long a task runs before its progress window appears, so that a quick
// one does not flash a window.
constexpr int ProgressDelayMs = 500;

// Keeps a progress window up while its task cannot stop: Escape and the
// title bar's close button would otherwise hide it and give the windows
// behind it back to the user in the middle of the task.
class StayOpen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

class WidgetProgress final : public Progress {
public:
    WidgetProgress(const QString& caption, const QString& text, qint64 maximum)
        : maximum_(std::max<qint64>(maximum, 0)),
          // A progress bar counts in int: a larger maximum is shown in steps.
          scale_(maximum_ / std::numeric_limits<int>::max() + 1),
          dialog_(text, QStringLiteral("取消"), 0, static_cast<int>(maximum_ / scale_), parentWindow())
    {
        dialog_.setWindowTitle(caption);
        // Wide enough for the caption and a step's text.
        dialog_.setMinimumWidth(360);
        dialog_.setWindowModality(dialog_.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        dialog_.setMinimumDuration(ProgressDelayMs);
        // The task closes the window by dropping it: at the maximum it may
        // still be finishing its work.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }

    bool setValue(qint64 value) override
    {
        dialog_.setValue(static_cast<int>(std::clamp<qint64>(value, 0, maximum_) / scale_));
        // Until the modal window is up, input would reach the window behind
        // it, whose data the task may be reading: only timers (the one that
        // shows the window) and paints are handled then.
        QCoreApplication::processEvents(dialog_.isVisible() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
        return !dialog_.wasCanceled();
    }

    void setText(const QString& text) override { dialog_.setLabelText(text); }
    void disallowCancel() override
    {
        dialog_.setCancelButton(nullptr);
        dialog_.installEventFilter(new StayOpen(&dialog_));
    }

private:
    qint64 maximum_;
    qint64 scale_;
    QProgressDialog dialog_;
};

// The desktop's own dialogs.
class WidgetDialogs final : public Dialogs {
public:
    void information(const QString& caption, const QString& text) override
    {
        showBox(QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void error(const QString& caption, const QString& text) override
    {
        showBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    bool okCancel(const QString& caption, const QString& text) override
    {
        return showBox(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
               QMessageBox::Ok;
    }
    bool yesNo(const QString& caption, const QString& text) override
    {
        return showBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
               QMessageBox::Yes;
    }
    QString openFile(const QString& title, const QString& filter, const QString& directory) override
    {
        return QFileDialog::getOpenFileName(parentWindow(), title, directory, toQtFilter(filter));
    }
    QStringList openFiles(const QString& title, const QString& filter, const QString& directory) override
    {
        return QFileDialog::getOpenFileNames(parentWindow(), title, directory, toQtFilter(filter));
    }
    QString saveFile(const QString& title, const QString& filter, const QString& directory,
                     bool confirmOverwrite) override
    {
        QFileDialog::Options options;
        if (!confirmOverwrite)
            options |= QFileDialog::DontConfirmOverwrite;
        return QFileDialog::getSaveFileName(parentWindow(), title, directory, toQtFilter(filter), nullptr, options);
    }
    QString choosePicture(const QString& title, const QString& directory) override
    {
        QFileDialog dialog(parentWindow(), title, directory,
                           QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png *.gif *.ico);;所有文件 (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The Qt dialog has no preview pane of its own: add one beside the list.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* preview = new QLabel(&dialog);
        preview->setMinimumSize(160, 160);
        preview->setAlignment(Qt::AlignCenter);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
            const QPixmap pixmap(path);
            preview->setPixmap(pixmap.isNull() ? QPixmap()
                                               : pixmap.scaled(preview->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
    std::unique_ptr<Progress> progress(const QString& caption, const QString& text, qint64 maximum) override
    {
        return std::make_unique<WidgetProgress>(caption, text, maximum);
    }
};

std::unique_ptr<Dialogs>& current()
{
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<WidgetDialogs>();
    return dialogs;
}

} // namespace

QString Dialogs::applicationTitle()
{
    // Without a display name of its own Qt reports the executable's name.
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() || name == QCoreApplication::applicationName() ? QStringLiteral("凯迅订单管理系统") : name;
}

Dialogs& Dialogs::instance()
{
    return *current();
}

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    std::unique_ptr<Dialogs> previous = std::move(current());
    current() = dialogs ? std::move(dialogs) : std::make_unique<WidgetDialogs>();
    return previous;
}

QString Dialogs::toQtFilter(const QString& filter)
{
    // Qt takes a filter's patterns from the last parenthesised group of its
    // text and splits them at spaces only, so the group is rebuilt from the
    // pattern part: "Excel (*.xls;*.xlsx)|*.xls;*.xlsx" -> "Excel (*.xls *.xlsx)".
    static const QRegularExpression patternGroup(QStringLiteral(R"(\s*\(([^()]*\*[^()]*)\)\s*$)"));
    const auto patternList = [](QString patterns) { return patterns.replace(QLatin1Char(';'), QLatin1Char(' ')).simplified(); };

    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            continue;
        QString patterns = i + 1 < parts.size() ? patternList(parts[i + 1]) : QString();
        // Descriptions usually carry the patterns already: "XML File (*.xml)".
        // Other parentheses ("Pictures (bmp, jpg)") are only text.
        const QRegularExpressionMatch group = patternGroup.match(description);
        if (group.hasMatch()) {
            if (patterns.isEmpty())
                patterns = patternList(group.captured(1));
            description.truncate(group.capturedStart());
        }
        out << (patterns.isEmpty() ? description : QStringLiteral("%1 (%2)").arg(description, patterns).trimmed());
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace kx::ui
