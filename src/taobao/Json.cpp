#include "taobao/Json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace kx::taobao {

namespace dom = simdjson::dom;

// The value keeps the parser's element as plain bytes so that the parser's
// header stays out of every file that reads a reply.
static_assert(sizeof(dom::element) == sizeof(JsonValue::ElementBytes));
static_assert(alignof(dom::element) <= alignof(JsonValue::ElementBytes));
static_assert(std::is_trivially_copyable_v<dom::element>);

struct JsonValue::Document {
    dom::document doc;
};

class JsonAccess {
public:
    static dom::element Element(const JsonValue& v)
    {
        dom::element e;
        std::memcpy(static_cast<void*>(&e), v.FElement.bytes, sizeof e);
        return e;
    }
    static JsonValue::ElementBytes Bytes(const dom::element& e)
    {
        JsonValue::ElementBytes b;
        std::memcpy(b.bytes, static_cast<const void*>(&e), sizeof e);
        return b;
    }
    static JsonValue Make(const JsonValue& from, const dom::element& e) { return JsonValue(from.FDocument, Bytes(e)); }
    static void Rebind(JsonValue& v, const dom::element& e) { v.FElement = Bytes(e); }
    static JsonValue Root(std::shared_ptr<const JsonValue::Document> doc, const dom::element& e)
    {
        return JsonValue(std::move(doc), Bytes(e));
    }
};

namespace {

dom::element_type TypeOf(const JsonValue& v)
{
    return JsonAccess::Element(v).type();
}

// The element's value as T; the caller has checked the type.
template <class T>
T Get(const dom::element& e)
{
    T value{};
    if (e.get(value) != simdjson::SUCCESS) return T{};
    return value;
}

int64_t SaturatedFromDouble(double d)
{
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

// A whole string of an optional sign and decimal digits; 0 otherwise (also
// when the number does not fit).
int64_t DecimalInteger(std::string_view s)
{
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return 0;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return 0;
    return value;
}

// Above this size a thread's parser gives its buffers back after parsing, so
// one large download does not pin hundreds of megabytes to the thread.
constexpr size_t kKeepParserCapacity = size_t(16) << 20;

} // namespace

JsonValue::JsonValue() = default;

JsonValue::JsonValue(std::shared_ptr<const Document> document, const ElementBytes& element)
    : FDocument(std::move(document)), FElement(element)
{
}

bool JsonValue::IsValid() const { return FDocument != nullptr; }
bool JsonValue::IsObject() const { return FDocument && TypeOf(*this) == dom::element_type::OBJECT; }
bool JsonValue::IsArray() const { return FDocument && TypeOf(*this) == dom::element_type::ARRAY; }
bool JsonValue::IsString() const { return FDocument && TypeOf(*this) == dom::element_type::STRING; }
bool JsonValue::IsBool() const { return FDocument && TypeOf(*this) == dom::element_type::BOOL; }
bool JsonValue::IsNull() const { return FDocument && TypeOf(*this) == dom::element_type::NULL_VALUE; }

bool JsonValue::IsNumber() const
{
    if (!FDocument) return false;
    const dom::element_type t = TypeOf(*this);
    return t == dom::element_type::INT64 || t == dom::element_type::UINT64 || t == dom::element_type::DOUBLE;
}

JsonValue JsonValue::O(std::string_view name) const
{
    if (!FDocument) return {};
    dom::object object;
    if (JsonAccess::Element(*this).get(object) != simdjson::SUCCESS) return {};
    dom::element member;
    // at_key compares raw bytes and returns the first match.
    if (object.at_key(name).get(member) != simdjson::SUCCESS) return {};
    return JsonAccess::Make(*this, member);
}

size_t JsonValue::Length() const
{
    if (!FDocument) return 0;
    dom::array array;
    if (JsonAccess::Element(*this).get(array) != simdjson::SUCCESS) return 0;
    return array.size();
}

JsonValue JsonValue::At(size_t index) const
{
    if (!FDocument) return {};
    dom::array array;
    if (JsonAccess::Element(*this).get(array) != simdjson::SUCCESS) return {};
    dom::element element;
    if (array.at(index).get(element) != simdjson::SUCCESS) return {};
    return JsonAccess::Make(*this, element);
}

JsonValue JsonValue::FirstMember(QString* name) const
{
    if (name) name->clear();
    if (!FDocument) return {};
    dom::object object;
    if (JsonAccess::Element(*this).get(object) != simdjson::SUCCESS) return {};
    const auto it = object.begin();
    if (!(it != object.end())) return {};
    if (name) *name = QString::fromUtf8(it.key().data(), qsizetype(it.key().size()));
    return JsonAccess::Make(*this, it.value());
}

void JsonValue::ForEachMemberImpl(MemberCallback callback, void* ctx) const
{
    if (!FDocument) return;
    dom::object object;
    if (JsonAccess::Element(*this).get(object) != simdjson::SUCCESS) return;
    // One value rebound to each member: no reference counting per member.
    JsonValue value = *this;
    for (const dom::key_value_pair field : object) {
        JsonAccess::Rebind(value, field.value);
        callback(ctx, field.key, value);
    }
}

void JsonValue::ForEachElementImpl(ElementCallback callback, void* ctx) const
{
    if (!FDocument) return;
    dom::array array;
    if (JsonAccess::Element(*this).get(array) != simdjson::SUCCESS) return;
    JsonValue value = *this;
    for (const dom::element element : array) {
        JsonAccess::Rebind(value, element);
        callback(ctx, value);
    }
}

QString JsonValue::AsText() const
{
    if (!FDocument) return {};
    const dom::element e = JsonAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::STRING: {
        const auto s = Get<std::string_view>(e);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case dom::element_type::INT64: return QString::number(Get<int64_t>(e));
    case dom::element_type::UINT64: return QString::number(Get<uint64_t>(e));
    case dom::element_type::DOUBLE: {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, Get<double>(e)); // shortest round trip
        return QString::fromLatin1(buffer, qsizetype(r.ptr - buffer));
    }
    case dom::element_type::BOOL: return Get<bool>(e) ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

int64_t JsonValue::AsInt64() const
{
    if (!FDocument) return 0;
    const dom::element e = JsonAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::INT64: return Get<int64_t>(e);
    case dom::element_type::UINT64: return std::numeric_limits<int64_t>::max(); // only above the int64 range
    case dom::element_type::DOUBLE: return SaturatedFromDouble(Get<double>(e));
    case dom::element_type::STRING: return DecimalInteger(Get<std::string_view>(e));
    case dom::element_type::BOOL: return Get<bool>(e) ? 1 : 0;
    default: return 0;
    }
}

bool JsonValue::AsBool() const
{
    if (!FDocument) return false;
    const dom::element e = JsonAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::BOOL: return Get<bool>(e);
    case dom::element_type::STRING: return Get<std::string_view>(e) == "true";
    case dom::element_type::INT64: return Get<int64_t>(e) != 0;
    case dom::element_type::UINT64: return true; // only above the int64 range, so never 0
    case dom::element_type::DOUBLE: return Get<double>(e) != 0;
    default: return false;
    }
}

std::string_view JsonValue::AsUtf8View() const
{
    if (!FDocument) return {};
    return Get<std::string_view>(JsonAccess::Element(*this));
}

JsonValue ParseJson(std::string_view utf8, QString* error)
{
    if (error) error->clear();
    // One parser per thread: it keeps its buffers between replies, and the
    // tape goes into a document of its own that the values share.
    thread_local dom::parser parser;
    try {
        auto document = std::make_shared<JsonValue::Document>();
        dom::element root;
        // The parser copies the text into its own padded buffer (simdjson
        // reads a little past the end), so any view is fine here.
        const simdjson::error_code code = parser.parse_into_document(document->doc, utf8.data(), utf8.size()).get(root);
        if (utf8.size() > kKeepParserCapacity) parser = dom::parser();
        if (code != simdjson::SUCCESS) {
            if (error) *error = QString::fromUtf8(simdjson::error_message(code));
            return {};
        }
        return JsonAccess::Root(std::move(document), root);
    } catch (const std::bad_alloc&) {
        if (error) *error = QStringLiteral("out of memory while parsing JSON");
        return {};
    }
}

JsonValue ParseJson(const QString& text, QString* error)
{
    return ParseJson(text.toUtf8(), error);
}

} // namespace kx::taobao
