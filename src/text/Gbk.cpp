#include "text/Gbk.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace kx::text {
namespace {

// Converts with iconv; characters that cannot be represented are skipped
// rather than ending the conversion, so a stray byte never loses the rest.
QByteArray convert(const char* to, const char* from, const QByteArray& input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);

    QByteArray out;
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    size_t used = 0;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        used = static_cast<size_t>(dst - out.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // Skip one unconvertible input byte (for UTF-8 input: one whole character).
            size_t skip = 1;
            if (QByteArray(from) == "UTF-8") {
                const auto lead = static_cast<unsigned char>(*in);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                skip = std::min(skip, inLeft);
            }
            in += skip;
            inLeft -= skip;
        } else {
            break;
        }
    }
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

} // namespace

QByteArray toGbk(const QString& text)
{
    return convert("GBK", "UTF-8", text.toUtf8());
}

QString fromGbk(const QByteArray& bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes));
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the result must be materialised to decode.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeUtf8OrGbk(const QByteArray& bytes)
{
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

} // namespace kx::text
