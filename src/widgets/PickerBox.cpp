/*
 * Pairs a line edit with a button and turns clicks into buttonClicked() unless the whole is
 * read-only.
 */
#include "widgets/PickerBox.h"

#include <QHBoxLayout>

namespace kx::widgets {

PickerBox::PickerBox(QWidget* parent) : QWidget(parent), box_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(box_);
    layout->addWidget(button_);
    box_->setObjectName(QStringLiteral("box"));
    box_->setReadOnly(true);
    button_->setObjectName(QStringLiteral("button"));
    button_->setText(QStringLiteral("…"));
    // Keyboard focus belongs to the line edit, which is also the focus proxy, so a click on the
    // button does not take it.
    button_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(box_);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (!readOnly_)
            emit buttonClicked();
    });
}

void PickerBox::clear()
{
    box_->clear();
    // The code goes with the name, or a blank box would still report the old record.
    code_.clear();
}

void PickerBox::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

} // namespace kx::widgets
