/*
 * Keeps a panel's input boxes in step with one database row. Boxes are registered with add(),
 * filled by show(), checked by refusal() and written out by store(). Each box keeps the value it
 * was shown with, which the money helpers receive along with the text. store() converts without
 * checking, so refusal() has to be asked first.
 */
#include "orders/BoundBoxes.h"

#include "db/ResultSet.h"
#include "db/RowEditor.h"
#include "ui/FormLabels.h"
#include "widgets/DateBox.h"
#include "widgets/MoneyBox.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace kx::orders {

QWidget* BoundBoxes::Bound::widget() const
{
    if (edit)
        return edit;
    if (combo)
        return combo;
    return memo;
}

QString BoundBoxes::Bound::text() const
{
    if (edit)
        return edit->text();
    if (combo)
        return combo->currentText();
    return memo->toPlainText();
}

void BoundBoxes::Bound::setText(const QString& text) const
{
    if (edit)
        edit->setText(text);
    else if (combo)
        combo->setCurrentText(text);
    else
        memo->setPlainText(text);
}

void BoundBoxes::add(const QString& column, QWidget* box, FieldKind kind)
{
    Bound b{column, kind};
    b.edit = qobject_cast<QLineEdit*>(box);
    b.combo = qobject_cast<QComboBox*>(box);
    b.memo = qobject_cast<QPlainTextEdit*>(box);
    // Throwing here guarantees one non-null pointer, which lets text() and setText() fall through
    // to memo without a check.
    if (!b.widget())
        throw std::logic_error("bound box of an unknown kind: " + column.toStdString());
    // Typing puts the row into editing; the window's own filling does not.
    if (b.edit)
        connect(b.edit, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    else if (b.combo)
        connect(b.combo, &QComboBox::currentTextChanged, this, [this] {
            // setCurrentText() in show() fires this signal too, hence the guard; a line edit's
            // textEdited fires for user edits only.
            if (!filling_)
                edited_ = true;
        });
    else
        connect(b.memo, &QPlainTextEdit::textChanged, this, [this] {
            if (!filling_)
                edited_ = true;
        });
    // The pattern takes -1,234.5678 and stops a fifth decimal, but it also lets a lone minus
    // through, so refusal() still has to check the text.
    if (kind == FieldKind::Money && b.edit) {
        // Digits, thousands separators and at most the column's four decimals.
        b.edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9,]*(\\.[0-9]{0,4})?")), b.edit));
        b.edit->installEventFilter(this);
    }
    boxes_.append(b);
}

void BoundBoxes::show(const ValueOf& valueOf)
{
    filling_ = true;
    for (Bound& b : boxes_) {
        // Kept apart from the text because a money box may display fewer decimals than the column
        // holds.
        b.stored = valueOf(b.column);
        switch (b.kind) {
        case FieldKind::Date:
            b.setText(widgets::dateText(b.stored));
            break;
        case FieldKind::Money:
            b.setText(widgets::moneyText(b.stored));
            break;
        default:
            b.setText(db::value::toText(b.stored));
        }
    }
    filling_ = false;
    edited_ = false;
}

QString BoundBoxes::refusal() const
{
    // Goes in the order the boxes were added and stops at the first refusal; kinds other than Date
    // and Money are never refused.
    for (const Bound& b : boxes_) {
        QString reason;
        if (b.kind == FieldKind::Date && !widgets::dateAcceptable(b.text()))
            reason = QStringLiteral("日期无效,请按 yyyy-MM-dd 输入!");
        else if (b.kind == FieldKind::Money)
            reason = widgets::moneyRefusal(b.text(), b.stored);
        if (reason.isEmpty())
            continue;
        b.widget()->setFocus();
        const QLabel* label = ui::labelLeftOf(b.widget());
        return (label ? label->text().trimmed() : b.column) + QStringLiteral(": ") + reason;
    }
    return {};
}

QVariant BoundBoxes::valueToStore(const QString& column) const
{
    for (const Bound& b : boxes_) {
        if (b.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QString text = b.text();
        switch (b.kind) {
        case FieldKind::Date:
            return widgets::dateToStore(text);
        case FieldKind::Money:
            return widgets::moneyToStore(text, b.stored);
        default:
            // Only a truly empty box becomes null; spaces are stored as typed.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
    }
    // A column without a box gives the same null as a blank box; box() tells the two apart.
    return {};
}

void BoundBoxes::store(db::RowEditor& row) const
{
    // Looks each value up again by column name, so two boxes on one column would both write the
    // first one's value.
    for (const Bound& b : boxes_)
        row.setValue(b.column, valueToStore(b.column));
}

QWidget* BoundBoxes::box(const QString& column) const
{
    for (const Bound& b : boxes_) {
        if (b.column.compare(column, Qt::CaseInsensitive) == 0)
            return b.widget();
    }
    return nullptr;
}

bool BoundBoxes::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a money box shows all four stored decimals, so what is
    // edited is what is stored.
    if (event->type() == QEvent::FocusIn) {
        for (const Bound& b : boxes_) {
            // Swaps the text only while it still equals the formatted stored value, so anything
            // the user has changed stays. setText() does not emit textEdited, so merely entering
            // the box does not mark the row as edited.
            if (b.edit == watched && !db::value::isNull(b.stored) && b.edit->text() == widgets::moneyText(b.stored))
                b.edit->setText(widgets::moneyEditText(b.stored));
        }
    }
    // The base returns false, so the box still handles the focus event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace kx::orders
