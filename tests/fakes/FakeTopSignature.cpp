/*
 * Turns a raw query into decoded name and value pairs, builds the text to be signed from them and
 * hashes it with the secret. The three steps are separate so that the signed text can be recorded
 * and compared on its own. They keep no state between calls.
 */
#include "fakes/FakeTopSignature.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <algorithm>

namespace kx::test {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Collects raw bytes first and decodes them as UTF-8 at the end, because one character may span
// several escapes: "%E4%B8%AD" is three bytes but one character.
bool PercentDecode(const QByteArray& text, QString& decoded, QString* reason)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c != '%') {
            bytes += c;
        } else {
            // Both digits must lie inside the text: "%4" at the end fails, while "%41" gives 4 *
            // 16 + 1 = 65, "A".
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
            if (low < 0) {
                if (reason)
                    *reason = QStringLiteral("bad percent escape in \"%1\"").arg(QString::fromLatin1(text));
                return false;
            }
            bytes += char(high * 16 + low);
            i += 2;
        }
    }
    // Stateless makes a sequence cut off at the end an error instead of input kept for a later
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    decoded = utf8.decode(bytes);
    // Must follow the assignment above, since the conversion runs only when the result becomes a
    // QString.
    if (utf8.hasError()) {
        if (reason)
            *reason = QStringLiteral("not UTF-8: \"%1\"").arg(QString::fromLatin1(text));
        return false;
    }
    return true;
}

} // namespace

// Splits before decoding, so an escaped "%26" stays inside its value. On failure `parameters`
// holds the pairs decoded so far.
bool DecodeTopQuery(const QByteArray& query, std::vector<FakeTopParameter>& parameters, QString* reason)
{
    parameters.clear();
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates; later ones belong to the value. A pair without one is a
        // name with an empty value.
        const qsizetype equals = pair.indexOf('=');
        FakeTopParameter parameter;
        if (!PercentDecode(equals < 0 ? pair : pair.left(equals), parameter.Name, reason)
            || !PercentDecode(equals < 0 ? QByteArray() : pair.mid(equals + 1), parameter.Value, reason))
            return false;
        parameters.push_back(std::move(parameter));
    }
    return true;
}

QByteArray TopSignText(const std::vector<FakeTopParameter>& parameters, const QStringList& emptyNames)
{
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (const FakeTopParameter& parameter : parameters)
        if (parameter.Name != QLatin1String("sign"))
            pairs.emplace_back(parameter.Name.toUtf8(), parameter.Value.toUtf8());
    // A name that was sent, or is listed twice, is not added again.
    for (const QString& name : emptyNames) {
        const QByteArray bytes = name.toUtf8();
        if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == bytes; }))
            pairs.emplace_back(bytes, QByteArray());
    }
    // QByteArray compares bytes as unsigned chars: the byte order the rule asks for.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text;
    for (const auto& [name, value] : pairs)
        text += name + value;
    return text;
}

QByteArray TopSign(FakeTopSignRule rule, const QString& secret, const QByteArray& signText)
{
    const QByteArray key = secret.toUtf8();
    const QByteArray input = rule == FakeTopSignRule::SecretAround ? key + signText + key : signText + key;
    return QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex().toUpper();
}

} // namespace kx::test
