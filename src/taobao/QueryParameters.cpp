/*
 * Builds and reads the parameter text of a request. Parameters are added by name or split out of
 * an existing query by ParseQuery, optionally sorted, and then written out either as a query
 * string or as the text to sign. Both writers walk the list in its current order, so Sort has to
 * run before them when the order matters. Only the query string is percent-encoded; the sign text
 * uses the raw values.
 */
#include "taobao/QueryParameters.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace kx::taobao {

namespace {

bool isUnreserved(unsigned char c)
{
    // Explicit ASCII ranges keep the result independent of the locale, which isalnum would not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Blanks and control characters end an unquoted pair and are skipped
// between pairs.
bool isBlankOrControl(QChar c) { return c.unicode() <= u' '; }

// Reads a pair that starts with a double quote at `pos`, up to the matching
// closing quote (a doubled quote stands for one); `pos` ends after it. An
// unterminated quote runs to the end of the text.
QString readQuotedPair(const QString& text, qsizetype& pos)
{
    QString pair;
    // Steps over the opening quote, so the loop sees only content.
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != u'"') {
            // Blanks and "&" are ordinary characters here: "a=1&2" in quotes is one pair with the
            // value 1&2.
            pair += c;
        } else if (pos < text.size() && text[pos] == u'"') {
            pair += c;
            ++pos;
        } else {
            break;
        }
    }
    return pair;
}

QString readPlainPair(const QString& text, qsizetype& pos)
{
    // May return an empty pair without moving `pos` when it already stands on "&"; ParseQuery then
    // steps over that "&", so its loop still advances.
    const qsizetype start = pos;
    while (pos < text.size() && !isBlankOrControl(text[pos]) && text[pos] != u'&') ++pos;
    return text.mid(start, pos - start);
}

void skipBlanks(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && isBlankOrControl(text[pos])) ++pos;
}

} // namespace

QString ParamValueText(const TParamValue& value)
{
    if (const auto* number = std::get_if<int64_t>(&value)) return QString::number(*number);
    return std::get<QString>(value);
}

QString URLEncode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Without the unsigned cast a byte above 0x7F could be negative, and the shift below would
        // index outside `hex`. Byte 0xE4 gives hex[14] and hex[4], so "%E4".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += QChar(c);
        } else {
            out += u'%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0x0F]);
        }
    }
    return out;
}

TQueryParameter* TQueryParameters::Add(const QString& name, const TParamValue& value)
{
    return Emplace(TQueryParameter{name, value});
}

TQueryParameter* TQueryParameters::Find(const QString& name) const
{
    for (TQueryParameter* p : *this)
        if (p->Name == name) return p;
    return nullptr;
}

void TQueryParameters::Sort()
{
    // The items are taken out, sorted and put back, since the list itself offers its elements one
    // by one. Comparing UTF-8 rather than QString matters for characters beyond U+FFFF: their
    // UTF-16 surrogates sort before U+FF5E, their UTF-8 bytes after it.
    std::vector<std::unique_ptr<TQueryParameter>> items;
    items.reserve(size_t(Count()));
    while (!IsEmpty()) items.push_back(Extract(0));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->Name.toUtf8() < b->Name.toUtf8();
    });
    for (auto& item : items) TWorkThreadList::Add(std::move(item));
}

QString TQueryParameters::ToQueryString() const
{
    QStringList pairs;
    for (const TQueryParameter* p : *this) {
        const QString value = p->ValueText();
        // Names go out as they are; only values are encoded. With a empty and b = "x y" the result
        // is "b=x%20y", while ToSignString gives "abx y".
        if (!value.isEmpty()) pairs << p->Name + u'=' + URLEncode(value.toUtf8());
    }
    return pairs.join(u'&');
}

QString TQueryParameters::ToSignString() const
{
    QString text;
    for (const TQueryParameter* p : *this) text += p->Name + p->ValueText();
    return text;
}

std::unique_ptr<TQueryParameters> TQueryParameters::ParseQuery(const QString& text, bool skipToQuestionMark)
{
    QString query = text;
    if (skipToQuestionMark) {
        const qsizetype mark = text.indexOf(u'?');
        // Without a question mark the whole text is read.
        if (mark >= 0) query = text.mid(mark + 1);
    }

    auto list = std::make_unique<TQueryParameters>();
    qsizetype pos = 0;
    skipBlanks(query, pos);
    while (pos < query.size()) {
        const QString pair = query[pos] == u'"' ? readQuotedPair(query, pos) : readPlainPair(query, pos);
        const qsizetype eq = pair.indexOf(u'=');
        // The first "=" splits, so "a=b=c" gives a the value "b=c". A pair with no "=" is dropped,
        // which also disposes of the empty pairs from "&&". Values are stored as text, even when
        // they are digits.
        if (eq >= 0) list->Add(pair.left(eq), pair.mid(eq + 1));
        skipBlanks(query, pos);
        // The "&" is optional: blanks alone separate pairs too, so "a=1 b=2" gives two parameters.
        if (pos < query.size() && query[pos] == u'&') {
            ++pos;
            skipBlanks(query, pos);
        }
    }
    return list;
}

} // namespace kx::taobao
