#include "taobao/JsonRecord.h"

#include "taobao/TopDateTime.h"

namespace kx::taobao {

TJsonKeyIndex::TJsonKeyIndex(const std::vector<std::string_view>& keys) : FKeys(keys)
{
    size_t size = 8;
    while (size < keys.size() * 4) size *= 2; // sparse: most probes end at once
    FSlots.assign(size, -1);
    FMask = size - 1;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (Find(keys[i]) >= 0) continue; // a repeated key keeps its first field
        size_t slot = Hash(keys[i]) & FMask;
        while (FSlots[slot] >= 0) slot = (slot + 1) & FMask;
        FSlots[slot] = int16_t(i);
    }
}

QDateTime ReadJsonDateTime(std::string_view key, const JsonValue& value)
{
    // A string is read in place (every date of a reply: no copy); anything
    // else by its text.
    std::string_view text = value.AsUtf8View();
    QByteArray otherText;
    if (!value.IsString()) {
        otherText = value.AsText().toUtf8();
        text = std::string_view(otherText.constData(), size_t(otherText.size()));
    }
    if (text.empty()) return ZeroDateTime();
    QDateTime result;
    if (TryParseTopDateTime(text, result)) return result;
    // The key and the text only: a date is no secret, and the text is short.
    const QByteArray shown = value.AsText().left(40).toUtf8();
    throw TJsonRecordError("unreadable date-time in \"" + std::string(key) + "\": \"" + shown.toStdString() + "\"");
}

} // namespace kx::taobao
