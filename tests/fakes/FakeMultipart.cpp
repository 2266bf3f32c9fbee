/*
 * Takes a Content-Type value and a complete body, derives the delimiter from the boundary and cuts
 * the body into parts held as byte arrays. MultipartBoundary gets the boundary through
 * FakeHeaderParameter, the same scanner that later reads the field and file names from a part's
 * disposition. ParseMultipartFormData then makes one forward pass with a single position, which
 * stands just behind a delimiter at the start of each round. No state is kept between calls, and a
 * failure leaves no parts behind.
 */
#include "fakes/FakeMultipart.h"

namespace kx::test {

// While parameters remain, i stands on the semicolon before the next one, and -1 ends the scan.
// For form-data; name="a" it starts at 9, the equals sign is found at 15 and the key between them
// trims to "name". With duplicates the first match wins.
QByteArray FakeHeaderParameter(const QByteArray& headerValue, const QByteArray& name)
{
    // The media type or disposition comes first and has no quotes.
    qsizetype i = headerValue.indexOf(';');
    while (i >= 0 && i < headerValue.size()) {
        ++i;
        const qsizetype equals = headerValue.indexOf('=', i);
        const qsizetype semicolon = headerValue.indexOf(';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            i = semicolon; // a parameter without value
            continue;
        }
        const QByteArray key = headerValue.mid(i, equals - i).trimmed();
        QByteArray value;
        i = equals + 1;
        while (i < headerValue.size() && headerValue[i] == ' ')
            ++i;
        if (i < headerValue.size() && headerValue[i] == '"') {
            for (++i; i < headerValue.size() && headerValue[i] != '"'; ++i) {
                if (headerValue[i] == '\\' && i + 1 < headerValue.size())
                    ++i;
                value += headerValue[i];
            }
            // The search starts at the closing quote, so a semicolon inside the quotes, as in
            // "a;b.jpg", does not end the value.
            i = headerValue.indexOf(';', i);
        } else {
            const qsizetype next = headerValue.indexOf(';', i);
            value = headerValue.mid(i, next < 0 ? -1 : next - i).trimmed();
            i = next;
        }
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray MultipartBoundary(const QByteArray& contentType)
{
    // Only this test uses the lower-case copy; the boundary is read from the original value
    // because its case matters.
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return {};
    return FakeHeaderParameter(contentType, "boundary");
}

bool ParseMultipartFormData(const QByteArray& contentType, const QByteArray& body,
                            std::vector<FakeMultipartPart>& parts, QString* error)
{
    parts.clear();
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        parts.clear();
        return false;
    };
    const QByteArray boundary = MultipartBoundary(contentType);
    if (boundary.isEmpty())
        return fail(QStringLiteral("no multipart boundary in \"%1\"").arg(QString::fromLatin1(contentType)));

    // Every delimiter but a leading one is preceded by CRLF, which belongs to it.
    const QByteArray delimiter = "\r\n--" + boundary;
    qsizetype pos;
    // At the very start no CRLF comes first, so the delimiter is compared without its first two
    // bytes: boundary XY gives a 6-byte delimiter and pos 4.
    if (body.startsWith(delimiter.mid(2)))
        pos = delimiter.size() - 2;
    else if (qsizetype first = body.indexOf(delimiter); first >= 0)
        pos = first + delimiter.size(); // after a preamble
    else
        return fail(QStringLiteral("no delimiter"));

    for (;;) {
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter; an epilogue is ignored
        // Transport padding (blanks) may follow a delimiter.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return fail(QStringLiteral("delimiter not followed by CRLF"));
        pos += 2;

        // Starting two bytes back lets the CRLF that ends the delimiter line count as the first
        // half of the blank line. A part without headers is then found with headEnd at pos - 2,
        // and is refused below for its missing disposition.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos - 2);
        if (headEnd < 0)
            return fail(QStringLiteral("part headers not terminated"));
        FakeMultipartPart part;
        if (headEnd > pos - 2) {
            for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
                const QByteArray field = line.endsWith('\r') ? line.chopped(1) : line;
                const qsizetype colon = field.indexOf(':');
                if (colon <= 0)
                    return fail(QStringLiteral("bad part header \"%1\"").arg(QString::fromUtf8(field)));
                part.Headers.Add(field.left(colon).trimmed(), field.mid(colon + 1).trimmed());
            }
        }
        const qsizetype dataStart = std::max(headEnd + 4, pos);
        const qsizetype dataEnd = body.indexOf(delimiter, dataStart);
        if (dataEnd < 0)
            return fail(QStringLiteral("no closing delimiter"));

        const QByteArray disposition = part.Headers.Value("Content-Disposition");
        if (!disposition.trimmed().toLower().startsWith("form-data"))
            return fail(QStringLiteral("part without form-data disposition"));
        part.FieldName = FakeHeaderParameter(disposition, "name");
        part.FileName = FakeHeaderParameter(disposition, "filename");
        part.ContentType = part.Headers.Value("Content-Type");
        part.Data = dataEnd > dataStart ? body.mid(dataStart, dataEnd - dataStart) : QByteArray();
        parts.push_back(std::move(part));
        pos = dataEnd + delimiter.size();
    }
}

} // namespace kx::test
