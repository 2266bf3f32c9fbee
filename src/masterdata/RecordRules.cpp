/*
 * Holds the decisions of the record window as functions without state: which codes are refused,
 * whether the boxes suffice for saving, whether something changed, and how a mode looks.
 */
#include "masterdata/RecordRules.h"

#include "db/ResultSet.h"
#include "ui/Colours.h"

namespace kx::masterdata {
namespace rules {

const QStringList& reservedCodes()
{
    static const QStringList codes{QStringLiteral("TOP"), QStringLiteral("admin"), QStringLiteral("00000000")};
    return codes;
}

QString reservedCodeRefusal(const QString& code)
{
    // The comparison is case-sensitive: " TOP " is refused after trimming, "top" is not.
    const QString trimmed = code.trimmed();
    for (const QString& reserved : reservedCodes()) {
        if (trimmed == reserved)
            return QStringLiteral(" %1 为系统保留名,禁止使用,请重新输入新代码!").arg(reserved);
    }
    return {};
}

bool requiredFilled(const RecordWindowConfig& config, const std::function<QString(const QString&)>& valueOf)
{
    for (const QString& column : config.requiredOrder) {
        if (valueOf(column).trimmed().isEmpty())
            return false;
    }
    bool hasGroup = false;
    for (const RecordField& field : config.fields) {
        if (field.role != FieldRole::OneOfFour)
            continue;
        hasGroup = true;
        if (!valueOf(field.column).trimmed().isEmpty())
            return true;
    }
    // A single filled box of the group has already returned true, so this point means either an
    // empty group (false) or no group at all (true).
    return !hasGroup;
}

bool plainBoxesChanged(const QString& storedPhoto, const QString& photoBox, const QString& storedPickerCode,
                       const QString& pickerBox, bool hasPicker)
{
    return storedPhoto != photoBox || (hasPicker && storedPickerCode != pickerBox);
}

bool duplicateTestApplies(const QMap<QString, QString>& values)
{
    for (const QString& value : values) {
        if (value.trimmed().isEmpty())
            return false;
    }
    // An empty map means that no duplicate columns were given, so there is nothing to compare.
    return !values.isEmpty();
}

} // namespace rules

ModeLook lookOf(RecordMode mode, const QColor& editColour)
{
    if (mode == RecordMode::Browse)
        return {true, false, ui::idleColour(), QColor()};
    return {false, true, editColour, ui::idleColour()};
}

} // namespace kx::masterdata
