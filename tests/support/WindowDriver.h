#pragma once

// Driving a window under test through its controls, found by object name.

#include "db/ResultSet.h"
#include "widgets/DataGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace kx::test {

template <class T>
T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The texts of one column of a grid's rows, top to bottom.
inline QStringList gridColumn(const widgets::DataGrid& grid, const QString& field)
{
    QStringList values;
    for (int r = 0; r < grid.rowCount(); ++r)
        values << db::value::toText(grid.value(r, field));
    return values;
}

// The index of a grid column among all defined ones, hidden or not; -1 when absent.
inline int columnIndex(const widgets::DataGrid& grid, const QString& field)
{
    const QList<widgets::GridColumn>& columns = grid.columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].field == field)
            return i;
    }
    return -1;
}

// Presses a window's button.
inline void clickIn(QWidget& window, const char* button)
{
    child<QPushButton>(window, button)->click();
}

// Types into a bound box as a user would, which puts the row into editing.
inline void typeIn(QWidget& window, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(window, box);
    edit->setText(text);
    emit edit->textEdited(text);
}

// Runs a window's named single-shot timer now when it is pending, as if
// its interval had passed: tests never wait by the clock.
inline void fireTimer(QWidget& window, const char* name)
{
    QCoreApplication::processEvents();
    auto* timer = window.findChild<QTimer*>(QString::fromLatin1(name));
    ASSERT_NE(timer, nullptr) << name;
    if (!timer->isActive())
        return;
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

} // namespace kx::test
