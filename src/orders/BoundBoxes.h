#pragma once

#include "masterdata/RecordWindowConfig.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace kx::db {
class RowEditor;
}

namespace kx::orders {

using masterdata::FieldKind;

// The boxes of one panel bound to the columns of its row: filled from the
// row, watched for typing (which puts the row into editing), checked for
// values their columns can hold, and written into the row before it is
// posted. Line edits, editable drop-downs and memo boxes.
class BoundBoxes : public QObject {
    Q_OBJECT

public:
    using ValueOf = std::function<QVariant(const QString& column)>;

    explicit BoundBoxes(QObject* parent = nullptr) : QObject(parent) {}

    // `box` is a QLineEdit, a QComboBox or a QPlainTextEdit.
    void add(const QString& column, QWidget* box, FieldKind kind = FieldKind::Text);

    // Shows a row's values (`valueOf` gives a column's stored value; null
    // for a new row) and forgets earlier typing.
    void show(const ValueOf& valueOf);
    void clear() { show([](const QString&) { return QVariant(); }); }

    // Whether the user typed into a box since the row was shown.
    bool edited() const { return edited_; }

    // The first box whose text its column cannot hold: the text "<label>:
    // <reason>" to show (the label is the text of the QLabel left of the
    // box), with the cursor put there; empty when every box can be stored.
    QString refusal() const;

    // The value a box stores, by column (null for a blank box).
    QVariant valueToStore(const QString& column) const;
    // Writes every box's value into the row.
    void store(db::RowEditor& row) const;

    QWidget* box(const QString& column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bound {
        QString column;
        FieldKind kind;
        QLineEdit* edit = nullptr;
        QComboBox* combo = nullptr;
        QPlainTextEdit* memo = nullptr;
        QVariant stored; // what was shown, for the money boxes' exact round trip
        QWidget* widget() const;
        QString text() const;
        void setText(const QString& text) const;
    };

    QList<Bound> boxes_;
    bool edited_ = false;
    bool filling_ = false;
};

} // namespace kx::orders
