#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace kx::ui {

// The colours every window shares. The stored edit colour is a Windows
// colour value (0x00BBGGRR), so it is turned around before use.
inline QColor fromWindowsColour(quint32 bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// Panels outside edit mode, and a grid while a record is edited (0xC0DCC0).
inline QColor idleColour() { return QColor(0xC0, 0xDC, 0xC0); }
// Boxes the user must fill.
inline QColor requiredColour() { return QColor(0xA6, 0xCA, 0xF0); }
// Boxes of which at least one of a group must be filled.
inline QColor oneOfGroupColour() { return QColor(0xC0, 0xC0, 0xC0); }

// A panel's background (its Window role; the boxes inside keep their own).
// An invalid colour returns it to the style's colour.
inline void setPanelColour(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Buttons (a check box) fill their background from the Button role.
    for (const QPalette::ColorRole role : {QPalette::Window, widget->backgroundRole()})
        palette.setColor(role, colour.isValid() ? colour : QApplication::palette(widget).color(role));
    widget->setPalette(palette);
    widget->setAutoFillBackground(colour.isValid());
}

// A box's background (the Base role of edits, lists and grids).
inline void setBoxColour(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    const QColor base = colour.isValid() ? colour : QApplication::palette(widget).color(QPalette::Base);
    palette.setColor(QPalette::Base, base);
    // A box that is not editable keeps dark text on its colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    widget->setPalette(palette);
}

// Boxes that are not editable (a disabled panel) keep dark text and their
// own backgrounds, so a record stays readable outside edit mode; only the
// caret and the edit controls go. Applied to a panel, it reaches every box
// inside that does not set the same roles itself; setBoxColour keeps it.
inline void setReadableWhenDisabled(QWidget* widget)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
    widget->setPalette(palette);
}

} // namespace kx::ui
