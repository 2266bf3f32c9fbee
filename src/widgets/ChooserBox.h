#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class QCompleter;
class QStringListModel;

namespace kx::widgets {

// A box the user types a record's short name into, with a list of matching
// "code,name" entries that drops down under it while typing goes on, and a
// button that opens the record's picker. The window fills the list (it is
// read from the database on every key stroke) and decides what a chosen
// entry means. Read-only means nothing can be typed and the button does
// nothing.
class ChooserBox : public QWidget {
    Q_OBJECT

public:
    explicit ChooserBox(QWidget* parent = nullptr);

    QString text() const { return box_->text(); }
    // Sets the text without signalling textTyped.
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // Replaces the entries and drops the list down under the box (an empty
    // list is closed).
    void showEntries(const QStringList& entries);
    QStringList entries() const;
    bool listShown() const;

    bool isReadOnly() const { return box_->isReadOnly(); }
    void setReadOnly(bool readOnly) { box_->setReadOnly(readOnly); }

    QLineEdit* lineEdit() const { return box_; }
    QToolButton* button() const { return button_; }

    // Chooses an entry as a click in the list would.
    void choose(const QString& entry);

signals:
    // The user changed the text by typing.
    void textTyped(const QString& text);
    // The box was double-clicked.
    void doubleClicked();
    // An entry of the list was chosen; the box now shows it.
    void entryChosen(const QString& entry);
    // The button was pressed while the box is not read-only.
    void buttonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    QToolButton* button_;
    QStringListModel* model_;
    QCompleter* completer_;
};

} // namespace kx::widgets
