#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace kx::taobao {

// A value inside a parsed JSON reply. Copies are cheap and share the parsed
// document, which lives as long as any value taken from it. A value that is
// not there ("missing") is invalid and reads as empty text, 0 and false, so
// callers read optional keys without checking first.
//
// The parser behind it (simdjson) stays out of this header: the value keeps
// the parser's element as opaque bytes.
class JsonValue {
public:
    JsonValue(); // missing

    bool IsValid() const; // exists (a JSON null exists too)
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    bool IsBool() const;
    bool IsNull() const;

    // Member by exact name (the first when a name repeats); missing when this
    // is not an object or has no such member. Each lookup walks the object:
    // to read many members, use ForEachMember.
    JsonValue O(std::string_view name) const;
    // Array length; 0 for anything but an array.
    size_t Length() const;
    // Array element, missing when out of range. Each call walks the array
    // from its start: to visit every element, use ForEachElement.
    JsonValue At(size_t index) const;
    // The first member of an object (its name into *name), missing if none.
    JsonValue FirstMember(QString* name = nullptr) const;

    // f(std::string_view key, const JsonValue& value) for each member of an
    // object, in document order; nothing for other values. The value passed
    // is only valid during the call (copy it to keep it).
    template <class F>
    void ForEachMember(F&& f) const
    {
        using Fn = std::remove_reference_t<F>;
        ForEachMemberImpl(
            [](void* ctx, std::string_view key, const JsonValue& value) { (*static_cast<Fn*>(ctx))(key, value); },
            const_cast<void*>(static_cast<const void*>(&f)));
    }
    // f(const JsonValue& element) for each element of an array, in order;
    // nothing for other values.
    template <class F>
    void ForEachElement(F&& f) const
    {
        using Fn = std::remove_reference_t<F>;
        ForEachElementImpl([](void* ctx, const JsonValue& value) { (*static_cast<Fn*>(ctx))(value); },
                           const_cast<void*>(static_cast<const void*>(&f)));
    }

    // string -> its text; integer -> decimal text; double -> shortest
    // round-trip decimal text; bool -> "true"/"false";
    // null/missing/object/array -> "".
    QString AsText() const;
    // integer; a double truncated (saturated at the int64 range); a string
    // holding a decimal integer -> that value; bool -> 0/1; else 0.
    int64_t AsInt64() const;
    // bool; the string "true" -> true; a non-zero number -> true; else false.
    bool AsBool() const;
    // The raw UTF-8 of a string value, empty for anything else. Valid while
    // any value of the same document lives.
    std::string_view AsUtf8View() const;

    QString S(std::string_view name) const { return O(name).AsText(); }
    int64_t I(std::string_view name) const { return O(name).AsInt64(); }
    bool B(std::string_view name) const { return O(name).AsBool(); }

    // Opaque storage of the parser's element (a document pointer and a tape
    // index); Json.cpp checks the size and layout.
    struct ElementBytes {
        alignas(8) unsigned char bytes[16];
    };
    struct Document;

private:
    friend class JsonAccess;
    JsonValue(std::shared_ptr<const Document> document, const ElementBytes& element);

    using MemberCallback = void (*)(void* ctx, std::string_view key, const JsonValue& value);
    using ElementCallback = void (*)(void* ctx, const JsonValue& value);
    void ForEachMemberImpl(MemberCallback callback, void* ctx) const;
    void ForEachElementImpl(ElementCallback callback, void* ctx) const;

    std::shared_ptr<const Document> FDocument; // null: missing
    ElementBytes FElement{};
};

// Parses UTF-8 JSON text. On failure returns a missing value and puts a
// readable reason into *error (when given); *error is cleared on success.
// Never throws. Safe to call from several threads at once.
JsonValue ParseJson(std::string_view utf8, QString* error = nullptr);
JsonValue ParseJson(const QString& text, QString* error = nullptr);
inline JsonValue ParseJson(const char* utf8, QString* error = nullptr)
{
    return ParseJson(std::string_view(utf8), error);
}
inline JsonValue ParseJson(const QByteArray& utf8, QString* error = nullptr)
{
    return ParseJson(std::string_view(utf8.constData(), size_t(utf8.size())), error);
}

} // namespace kx::taobao
