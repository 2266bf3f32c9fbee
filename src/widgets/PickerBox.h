#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace kx::widgets {

// A box that shows a chosen record's name, a button that opens a picker,
// and the chosen record's code kept out of sight. The name cannot be typed
// (the box looks read-only); only the picker fills it. Read-only as a whole
// means the button does nothing.
class PickerBox : public QWidget {
    Q_OBJECT

public:
    explicit PickerBox(QWidget* parent = nullptr);

    QString text() const { return box_->text(); }
    void setText(const QString& text) { box_->setText(text); }
    QString code() const { return code_; }
    void setCode(const QString& code) { code_ = code; }
    void clear();

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    QLineEdit* lineEdit() const { return box_; }
    QToolButton* button() const { return button_; }

signals:
    // The button was pressed while the box is not read-only.
    void buttonClicked();

private:
    QLineEdit* box_;
    QToolButton* button_;
    QString code_;
    bool readOnly_ = false;
};

} // namespace kx::widgets
