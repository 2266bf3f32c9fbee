#pragma once

#include "masterdata/RecordWindowConfig.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace kx::masterdata {

// The rules of the record window that need no window, kept apart so they
// are tested directly.
namespace rules {

// Codes no new record of any file may take.
const QStringList& reservedCodes();

// On insert: the refusal for a reserved code (compared after trimming), or
// an empty text when the code may be used.
QString reservedCodeRefusal(const QString& code);

// Whether every required column holds more than blanks and, when the file
// has a "one of four" group, at least one of its boxes does. `valueOf`
// gives the text the window would store for a column.
bool requiredFilled(const RecordWindowConfig& config, const std::function<QString(const QString&)>& valueOf);

// The plain (unbound) boxes differ from the stored row: a picture path or a
// picker code other than the row's counts as a change of the record.
bool plainBoxesChanged(const QString& storedPhoto, const QString& photoBox, const QString& storedPickerCode,
                       const QString& pickerBox, bool hasPicker);

// The duplicate warning compares names; a blank one (an optional box left
// empty) names nothing and so clashes with nothing.
bool duplicateTestApplies(const QMap<QString, QString>& values);

} // namespace rules

// The window's modes and how each looks: in insert or edit mode only the
// record panel, "保存" and "放弃" work.
enum class RecordMode { Browse, Insert, Edit };

struct ModeLook {
    bool browsing;      // bar, search, filters, grid and picture buttons usable
    bool recordPanel;   // the record boxes usable
    QColor panelColour; // record and picture panels
    QColor gridColour;  // invalid = the style's own
};

ModeLook lookOf(RecordMode mode, const QColor& editColour);

} // namespace kx::masterdata
