#pragma once

// Filling platform records from JSON objects through one static table per
// record type. A reply's objects are large (a trade has ~90 keys) and the
// parser's member lookup walks the object, so a record is filled by walking
// its object once and dispatching each key through a hash of the table.

#include "taobao/Json.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx::taobao {

// A reply that cannot be turned into records (a date-time that does not read
// in the platform's form). It aborts the whole parse; the API client logs it.
class TJsonRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date-time member: a string in the platform's form. A missing member, a
// JSON null, an object, an array or an empty string reads as the zero
// date-time (the platform leaves dates of things that did not happen empty
// or out); any other text that does not read throws TJsonRecordError.
// Numbers and booleans are read as their text, so they throw as well.
QDateTime ReadJsonDateTime(std::string_view key, const JsonValue& value);

// Maps the keys of a table to their positions: open addressing over a
// power-of-two table, built once per record type.
class TJsonKeyIndex {
public:
    explicit TJsonKeyIndex(const std::vector<std::string_view>& keys);
    // Position of `key` in the list given at construction, -1 when absent.
    int Find(std::string_view key) const
    {
        size_t slot = Hash(key) & FMask;
        for (;;) {
            const int16_t at = FSlots[slot];
            if (at < 0) return -1;
            if (FKeys[size_t(at)] == key) return at;
            slot = (slot + 1) & FMask;
        }
    }

private:
    static size_t Hash(std::string_view key)
    {
        uint32_t h = 2166136261u; // FNV-1a: keys are short
        for (const char c : key) h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    }
    std::vector<std::string_view> FKeys;
    std::vector<int16_t> FSlots;
    size_t FMask = 0;
};

// One key of a record and the field it fills; the kind follows from the
// field's type. A custom field (nested record or list) has a reader.
template <class R>
struct TJsonField {
    enum Kind : uint8_t { Int64, Bool, Text, DateTime, Custom };
    using Reader = void (*)(R& record, const JsonValue& value);

    TJsonField(std::string_view k, int64_t R::*f) : key(k), kind(Int64), int64Field(f) {}
    TJsonField(std::string_view k, bool R::*f) : key(k), kind(Bool), boolField(f) {}
    TJsonField(std::string_view k, QString R::*f) : key(k), kind(Text), textField(f) {}
    TJsonField(std::string_view k, QDateTime R::*f) : key(k), kind(DateTime), dateTimeField(f) {}
    TJsonField(std::string_view k, Reader r) : key(k), kind(Custom), reader(r) {}

    std::string_view key;
    Kind kind;
    int64_t R::*int64Field = nullptr;
    bool R::*boolField = nullptr;
    QString R::*textField = nullptr;
    QDateTime R::*dateTimeField = nullptr;
    Reader reader = nullptr;
};

// The fields of one record type. A key that occurs twice in an object is
// taken the first time only (as a member lookup would find it); keys not in
// the table are ignored.
template <class R>
class TJsonFieldTable {
public:
    static constexpr size_t kMaxFields = 128;

    TJsonFieldTable(std::initializer_list<TJsonField<R>> fields) : FFields(fields), FIndex(Keys(FFields))
    {
        if (FFields.size() > kMaxFields) throw std::logic_error("too many fields in one record table");
    }

    void Fill(R& record, const JsonValue& object) const
    {
        uint64_t taken[kMaxFields / 64] = {};
        object.ForEachMember([&](std::string_view key, const JsonValue& value) {
            const int at = FIndex.Find(key);
            if (at < 0) return;
            uint64_t& word = taken[size_t(at) / 64];
            const uint64_t bit = uint64_t(1) << (size_t(at) % 64);
            if (word & bit) return;
            word |= bit;
            Apply(FFields[size_t(at)], record, value);
        });
    }

private:
    static std::vector<std::string_view> Keys(const std::vector<TJsonField<R>>& fields)
    {
        std::vector<std::string_view> keys;
        keys.reserve(fields.size());
        for (const TJsonField<R>& f : fields) keys.push_back(f.key);
        return keys;
    }

    static void Apply(const TJsonField<R>& f, R& record, const JsonValue& value)
    {
        switch (f.kind) {
        case TJsonField<R>::Int64: record.*f.int64Field = value.AsInt64(); break;
        case TJsonField<R>::Bool: record.*f.boolField = value.AsBool(); break;
        case TJsonField<R>::Text: record.*f.textField = value.AsText(); break;
        case TJsonField<R>::DateTime: record.*f.dateTimeField = ReadJsonDateTime(f.key, value); break;
        case TJsonField<R>::Custom: f.reader(record, value); break;
        }
    }

    std::vector<TJsonField<R>> FFields;
    TJsonKeyIndex FIndex;
};

// One entry of a field table whose key is the field's own name.
#define KX_JSON_FIELD(Record, name) ::kx::taobao::TJsonField<Record>(#name, &Record::name)

// Appends one record per element of `array` that is an object; other
// elements are skipped, and a missing value or non-array adds nothing.
template <class List>
void ParseObjectArray(const JsonValue& array, List& into)
{
    array.ForEachElement([&into](const JsonValue& element) {
        if (!element.IsObject()) return;
        auto record = std::make_unique<typename List::Item>();
        record->ParseFromJson(element);
        into.Add(std::move(record));
    });
}

} // namespace kx::taobao
