/*
 * Keeps header fields in a list in arrival order and finds them by scanning from the front.
 * Lookups share one case-insensitive name test, and the token search builds on the lookup that
 * gathers the values of a repeated field. The rest builds simple replies and maps status codes to
 * reason phrases.
 */
#include "fakes/FakeHttpMessage.h"

namespace kx::test {

namespace {

bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Appends without replacing: after "A: 1" and "a: 2" both stay, and Value("A") gives "1".
void FakeHttpHeaders::Add(const QByteArray& name, const QByteArray& value)
{
    FFields.emplace_back(name, value);
}

bool FakeHttpHeaders::Contains(const QByteArray& name) const
{
    for (const auto& field : FFields)
        if (SameName(field.first, name))
            return true;
    return false;
}

QByteArray FakeHttpHeaders::Value(const QByteArray& name) const
{
    for (const auto& field : FFields)
        if (SameName(field.first, name))
            return field.second;
    // An absent field and one with an empty value look alike here; Contains tells them apart.
    return {};
}

QList<QByteArray> FakeHttpHeaders::Values(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& field : FFields)
        if (SameName(field.first, name))
            values.append(field.second);
    return values;
}

// Items must match whole after trimming: "Keep-Alive, close" holds "close", while "closed" does
// not.
bool FakeHttpHeaders::HasToken(const QByteArray& name, const QByteArray& token) const
{
    for (const QByteArray& value : Values(name))
        for (const QByteArray& item : value.split(','))
            if (SameName(item.trimmed(), token))
                return true;
    return false;
}

FakeHttpResponse FakeHttpResponse::Make(int status, const QByteArray& contentType, const QByteArray& body)
{
    FakeHttpResponse response;
    response.Status = status;
    if (!contentType.isEmpty())
        response.Headers.Add("Content-Type", contentType);
    response.Body = body;
    return response;
}

QByteArray FakeHttpReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Unlisted codes still get a phrase, so 418 gives "418 Status" in the status line.
    default: return "Status";
    }
}

} // namespace kx::test
