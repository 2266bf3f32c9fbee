/*
 * Parses HTTP requests from a transport and formats reply heads and body chunks. Next() runs the
 * head and then the body through one buffer, where FPos marks the first unread byte and Fill()
 * appends at the end. Bytes read past one request stay there for the following call. The helpers
 * report trouble by throwing, and Next() turns that into a result, a status and a text.
 */
#include "fakes/FakeHttpProtocol.h"

#include <cctype>

namespace kx::test {

namespace {

// Unwinds the reader to Next(), which turns it into a result.
struct ReadFailure {
    FakeHttpRequestReader::Result result;
    int status = 400;
    QByteArray text;
};

[[noreturn]] void Malformed(int status, const QByteArray& text)
{
    throw ReadFailure{FakeHttpRequestReader::Result::Malformed, status, text};
}

// Accepts visible ASCII (33 to 126) except the listed separators, so blanks and control bytes
// fail.
bool IsToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArray("\"(),/:;<=>?@[\\]{}").contains(c))
            return false;
    }
    return true;
}

bool IsHex(const QByteArray& text)
{
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return !text.isEmpty();
}

// Digits only, so a sign such as "+5" is refused before toLongLong could accept it.
bool IsDecimal(const QByteArray& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.isEmpty();
}

// "http://host:port/path?q" (absolute form, sent to proxies) -> "/path?q".
QByteArray OriginForm(const QByteArray& target)
{
    const qsizetype scheme = target.indexOf("://");
    if (target.startsWith('/') || scheme < 0)
        return target;
    const qsizetype pathStart = target.indexOf('/', scheme + 3);
    const qsizetype queryStart = target.indexOf('?', scheme + 3);
    if (pathStart < 0 || (queryStart >= 0 && queryStart < pathStart))
        return "/" + (queryStart >= 0 ? target.mid(queryStart) : QByteArray());
    return target.mid(pathStart);
}

} // namespace

FakeHttpRequestReader::Result FakeHttpRequestReader::Next(FakeHttpRequest& request)
{
    // Clears what a reused object held. When reading fails midway, the fields parsed so far stay
    // in it.
    request = FakeHttpRequest{};
    FHeadBytes = 0;
    FErrorStatus = 400;
    FErrorText.clear();
    if (FPos > 0) {
        // Drops the consumed bytes only; a following request that arrived in the same read remains
        // at the front.
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    // An end of input before any byte of a request is Closed; once bytes have arrived, it is
    // Truncated.
    if (FBuffer.isEmpty() && !Fill())
        return Result::Closed;
    try {
        ReadHead(request);
        ReadBody(request);
        return Result::Request;
    } catch (const ReadFailure& failure) {
        FErrorStatus = failure.status;
        FErrorText = failure.text;
        return failure.result;
    }
}

bool FakeHttpRequestReader::Fill()
{
    char data[16 * 1024];
    const qsizetype got = FTransport.Read(data, sizeof data);
    // End of input and a read error count the same.
    if (got <= 0)
        return false;
    FBuffer.append(data, got);
    return true;
}

QByteArray FakeHttpRequestReader::ReadLine(qsizetype limit)
{
    for (;;) {
        const qsizetype end = FBuffer.indexOf('\n', FPos);
        if (end >= 0) {
            QByteArray line = FBuffer.mid(FPos, end - FPos);
            FPos = end + 1;
            // A line may end in CRLF or a bare LF.
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // The limit is tested only while no line end is in the buffer, so a complete line can come
        // back longer than it.
        if (FBuffer.size() - FPos > limit)
            Malformed(431, "line too long");
        if (!Fill())
            throw ReadFailure{Result::Truncated};
    }
}

QByteArray FakeHttpRequestReader::ReadExact(qsizetype count)
{
    while (FBuffer.size() - FPos < count)
        if (!Fill())
            throw ReadFailure{Result::Truncated};
    QByteArray bytes = FBuffer.mid(FPos, count);
    FPos += count;
    return bytes;
}

QByteArray FakeHttpRequestReader::ReadHeadLine()
{
    // Each line gets what is left of the head budget. The check after the count is still needed,
    // since ReadLine can return a complete line beyond its limit.
    QByteArray line = ReadLine(MaxHeadBytes - FHeadBytes);
    FHeadBytes += line.size() + 1;
    if (FHeadBytes > MaxHeadBytes)
        Malformed(431, "request head too large");
    return line;
}

void FakeHttpRequestReader::ReadHead(FakeHttpRequest& request)
{
    // A client may send blank lines between requests; they are skipped.
    QByteArray line;
    // Blank lines cost one byte each in FHeadBytes, so an endless run of them ends in 431.
    do {
        line = ReadHeadLine();
    } while (line.isEmpty());

    // Exactly two single spaces are required: a doubled space yields an empty fourth part and a
    // 400.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !IsToken(parts[0]) || parts[1].isEmpty())
        Malformed(400, "bad request line");
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        Malformed(505, "unsupported version");
    request.Method = parts[0];
    request.Target = OriginForm(parts[1]);
    request.Version = parts[2];
    const qsizetype question = request.Target.indexOf('?');
    request.Path = question < 0 ? request.Target : request.Target.left(question);
    request.Query = question < 0 ? QByteArray() : request.Target.mid(question + 1);

    // Folded continuation lines are obsolete; refusing them is allowed and
    // keeps the reading of names unambiguous.
    ReadFields(request.Headers);
}

void FakeHttpRequestReader::ReadFields(FakeHttpHeaders& headers)
{
    for (;;) {
        const QByteArray line = ReadHeadLine();
        if (line.isEmpty())
            return;
        const qsizetype colon = line.indexOf(':');
        // Also refuses a missing or empty name, "Host : x" with its blank before the colon, and
        // folded lines, which start with a blank.
        if (colon <= 0 || !IsToken(line.left(colon)))
            Malformed(400, "bad header line");
        headers.Add(line.left(colon), line.mid(colon + 1).trimmed());
    }
}

void FakeHttpRequestReader::ReadBody(FakeHttpRequest& request)
{
    qsizetype length = 0;
    if (request.Headers.Contains("Transfer-Encoding")) {
        // Transfer-Encoding wins over Content-Length; only plain chunked is read.
        QList<QByteArray> codings;
        for (const QByteArray& value : request.Headers.Values("Transfer-Encoding"))
            for (const QByteArray& coding : value.split(','))
                codings.append(coding.trimmed().toLower());
        // Without chunked as the last coding the end of the body can't be found, hence 400. "gzip,
        // chunked" passes here but gets 501 below.
        if (codings.isEmpty() || codings.last() != "chunked")
            Malformed(400, "body length unknown");
        if (codings.size() > 1)
            Malformed(501, "transfer coding not supported");
        request.Chunked = true;
    } else if (request.Headers.Contains("Content-Length")) {
        QByteArray agreed;
        for (const QByteArray& value : request.Headers.Values("Content-Length"))
            for (const QByteArray& item : value.split(',')) {
                const QByteArray number = item.trimmed();
                // Repeated lengths must agree as text: "5, 5" is fine, "5, 6" and "5, 05" are not.
                // At most 18 digits fit a signed 64-bit number.
                if (!IsDecimal(number) || number.size() > 18 || (!agreed.isEmpty() && number != agreed))
                    Malformed(400, "bad Content-Length");
                agreed = number;
            }
        length = agreed.toLongLong();
        if (length > MaxBodyBytes)
            Malformed(413, "body too large");
    }

    const bool hasBody = request.Chunked || length > 0;
    // The client may hold the body back until it sees this, so it must go out before the body is
    // read. An oversized Content-Length has already been refused by then.
    if (hasBody && request.Version == "HTTP/1.1" && request.Headers.HasToken("Expect", "100-continue"))
        FTransport.WriteAll("HTTP/1.1 100 Continue\r\n\r\n");

    if (request.Chunked)
        ReadChunkedBody(request);
    else if (length > 0)
        request.Body = ReadExact(length);
}

void FakeHttpRequestReader::ReadChunkedBody(FakeHttpRequest& request)
{
    for (;;) {
        const QByteArray line = ReadLine(4096);
        const qsizetype semicolon = line.indexOf(';');
        const QByteArray sizeText = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
        // Fifteen hex digits stay below 2^60, so the conversion can't overflow. "1a;x=y" gives 26,
        // as the extension is cut off first.
        if (!IsHex(sizeText) || sizeText.size() > 15)
            Malformed(400, "bad chunk size");
        const qsizetype size = sizeText.toLongLong(nullptr, 16);
        // The zero chunk carries no data; ReadFields then consumes the trailers and the closing
        // blank line, within what is left of the head budget.
        if (size == 0)
            break;
        // Tested before reading, so a chunk over the limit is refused without buffering it.
        if (request.Body.size() + size > MaxBodyBytes)
            Malformed(413, "body too large");
        request.Body += ReadExact(size);
        if (!ReadLine(2).isEmpty())
            Malformed(400, "chunk not followed by CRLF");
    }
    // Trailer fields join the headers.
    ReadFields(request.Headers);
}

// "close" from either side wins. Otherwise HTTP/1.1 stays open by default, while HTTP/1.0 must ask
// with "keep-alive".
bool FakeHttpKeepAlive(const FakeHttpRequest& request, const FakeHttpResponse& response)
{
    if (response.CloseConnection || request.Headers.HasToken("Connection", "close"))
        return false;
    if (request.Version == "HTTP/1.0")
        return request.Headers.HasToken("Connection", "keep-alive");
    return true;
}

// A negative contentLength selects chunked coding; zero still sends "Content-Length: 0". Fields of
// the reply that would clash with these choices are dropped.
QByteArray FakeHttpResponseHead(const FakeHttpResponse& response, qsizetype contentLength, bool keepAlive,
                                const QByteArray& requestVersion)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + FakeHttpReason(response.Status)
                      + "\r\n";
    for (const auto& [name, value] : response.Headers.All()) {
        // The server alone decides framing and connection handling.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0
            || name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0
            || name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        head += name + ": " + value + "\r\n";
    }
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    else
        head += "Transfer-Encoding: chunked\r\n";
    if (!keepAlive)
        head += "Connection: close\r\n";
    else if (requestVersion == "HTTP/1.0")
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

// The size is in hex: 26 bytes go out after "1a". Empty data gives "0" and a blank line, which
// ends the body, so pass it only as the last chunk.
QByteArray FakeHttpChunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace kx::test
