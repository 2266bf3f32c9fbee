// libFuzzer driver: any bytes as a platform reply. The text goes through the
// JSON facade and every object in it through every record parser; besides
// crashes and sanitizer findings it stops on a broken promise: a failed
// parse without a reason, an exception other than the record error, or a
// date-time that reads but does not write back as the same text.

#include "taobao/CategoryRecords.h"
#include "taobao/ItemRecords.h"
#include "taobao/Json.h"
#include "taobao/JsonRecord.h"
#include "taobao/TopDateTime.h"
#include "taobao/TradeRecords.h"
#include "taobao/UserRecords.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kx::taobao;

namespace {

template <class R>
void ParseAs(const JsonValue& object)
{
    R record;
    try {
        record.ParseFromJson(object);
    } catch (const TJsonRecordError&) {
        // An unreadable date-time: the caller logs it.
    }
}

template <class List>
void ParseListAs(const JsonValue& array)
{
    List list;
    try {
        ParseObjectArray(array, list);
    } catch (const TJsonRecordError&) {
    }
}

void ReadEveryWay(const JsonValue& v)
{
    (void)v.AsText();
    (void)v.AsInt64();
    (void)v.AsBool();
    (void)v.AsUtf8View();
    QString name;
    (void)v.FirstMember(&name);
    const size_t n = v.Length();
    if (n > 0) (void)v.At(n - 1);
    (void)v.At(n);
}

void Visit(const JsonValue& v, int depth)
{
    ReadEveryWay(v);
    if (depth > 6) return;
    if (v.IsObject()) {
        ParseAs<TTrade>(v);
        ParseAs<TOrder>(v);
        ParseAs<TItem>(v);
        ParseAs<TOnSaleItem>(v);
        ParseAs<TItem_img>(v);
        ParseAs<TUser>(v);
        ParseAs<TItem_cat>(v);
        ParseAs<TApp_Customer>(v);
        ParseAs<TLocation>(v);
        v.ForEachMember([depth](std::string_view key, const JsonValue& member) {
            (void)key;
            Visit(member, depth + 1);
        });
    } else if (v.IsArray()) {
        ParseListAs<TTrades>(v);
        ParseListAs<TOnSaleItems>(v);
        ParseListAs<TItem_cats>(v);
        ParseListAs<TApp_Customers>(v);
        v.ForEachElement([depth](const JsonValue& element) { Visit(element, depth + 1); });
    }
}

// A text that reads writes back the same ("00:00:00" is written as the date alone).
void CheckDateTimeRoundTrip(std::string_view text)
{
    QDateTime value;
    if (!TryParseTopDateTime(text, value)) return;
    const QByteArray written = FormatTopDateTime(value).toLatin1();
    const std::string_view expected = text.size() == 19 && text.substr(10) == " 00:00:00" ? text.substr(0, 10) : text;
    if (std::string_view(written.constData(), size_t(written.size())) != expected) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size <= 19) CheckDateTimeRoundTrip(text);
    try {
        QString error;
        const JsonValue root = ParseJson(text, &error);
        if (!root.IsValid()) {
            if (error.isEmpty()) std::abort();
            return 0;
        }
        Visit(root, 0);
    } catch (...) {
        std::abort(); // only TJsonRecordError may leave a parser, and it is caught above
    }
    return 0;
}
