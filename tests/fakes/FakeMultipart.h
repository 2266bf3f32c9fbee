#pragma once

#include "fakes/FakeHttpMessage.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kx::test {

// One part of a multipart/form-data body.
struct FakeMultipartPart {
    QByteArray FieldName;   // the "name" of Content-Disposition
    QByteArray FileName;    // its "filename"; empty for a plain field
    QByteArray ContentType; // the part's Content-Type; empty when not sent
    FakeHttpHeaders Headers;
    QByteArray Data;
};

// The boundary named by a Content-Type such as
// `multipart/form-data; boundary="abc"`; empty when it is not multipart or
// names none.
QByteArray MultipartBoundary(const QByteArray& contentType);

// Splits `body` into its parts using the boundary of `contentType`. False,
// with the reason in `error`, when the body is not well-formed (no boundary,
// a part without Content-Disposition, no closing delimiter, ...).
bool ParseMultipartFormData(const QByteArray& contentType, const QByteArray& body,
                            std::vector<FakeMultipartPart>& parts, QString* error = nullptr);

// A parameter of a header value such as `form-data; name="a"; filename="b"`
// (name compared without regard to case, quotes and backslash escapes
// removed); empty when absent.
QByteArray FakeHeaderParameter(const QByteArray& headerValue, const QByteArray& name);

} // namespace kx::test
