#pragma once

#include "taobao/WorkThreadList.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace kx::taobao {

// A parameter value as the API callers pass it: text or a 64-bit integer.
using TParamValue = std::variant<QString, int64_t>;

// Integers in decimal, text unchanged.
QString ParamValueText(const TParamValue& value);

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (upper-case hex).
QString URLEncode(const QByteArray& bytes);

struct TQueryParameter {
    QString Name;
    TParamValue Value;

    QString ValueText() const { return ParamValueText(Value); }
};

// The ordered parameter list of one request; insertion order until sorted.
class TQueryParameters : public TWorkThreadList<TQueryParameter> {
public:
    using TWorkThreadList<TQueryParameter>::Add;
    TQueryParameter* Add(const QString& name, const TParamValue& value);

    // The first parameter named exactly `name`, or null.
    TQueryParameter* Find(const QString& name) const;

    // Ascending by the names' bytes; equal names keep their order.
    void Sort();

    // name=value pairs joined by "&", values percent-encoded as UTF-8; a
    // parameter whose value is empty is left out.
    QString ToQueryString() const;
    // Names and values run together with no separators (the text that gets
    // signed); an empty value contributes its name alone.
    QString ToSignString() const;

    // Splits "a=1&b=2" into parameters without percent-decoding. With
    // `skipToQuestionMark` only the text after the first "?" is read.
    static std::unique_ptr<TQueryParameters> ParseQuery(const QString& text, bool skipToQuestionMark);
};

} // namespace kx::taobao
