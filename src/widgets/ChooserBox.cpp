#include "widgets/ChooserBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QStringListModel>

namespace kx::widgets {

ChooserBox::ChooserBox(QWidget* parent)
    : QWidget(parent), box_(new QLineEdit(this)), button_(new QToolButton(this)), model_(new QStringListModel(this)),
      completer_(new QCompleter(model_, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(box_);
    layout->addWidget(button_);
    box_->setObjectName(QStringLiteral("box"));
    button_->setObjectName(QStringLiteral("button"));
    button_->setText(QStringLiteral("…"));
    button_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(box_);
    // The list is already what matches: the completer only shows it, and
    // typing stays in the box while it is shown.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(12);
    completer_->setWidget(box_);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &ChooserBox::choose);
    connect(box_, &QLineEdit::textEdited, this, &ChooserBox::textTyped);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (!isReadOnly())
            emit buttonClicked();
    });
    box_->installEventFilter(this);
}

void ChooserBox::setText(const QString& text)
{
    box_->setText(text);
}

void ChooserBox::showEntries(const QStringList& entries)
{
    model_->setStringList(entries);
    if (entries.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    // The list is shown only for a box the user works in: a window filling
    // its boxes must not open lists.
    if (isVisible() && box_->hasFocus())
        completer_->complete();
}

QStringList ChooserBox::entries() const
{
    return model_->stringList();
}

bool ChooserBox::listShown() const
{
    return completer_->popup()->isVisible();
}

void ChooserBox::choose(const QString& entry)
{
    box_->setText(entry);
    completer_->popup()->hide();
    emit entryChosen(entry);
}

bool ChooserBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_ && event->type() == QEvent::MouseButtonDblClick && !isReadOnly() && isEnabled())
        emit doubleClicked();
    return QWidget::eventFilter(watched, event);
}

} // namespace kx::widgets
