/*
 * Tests the multipart parser from two sides: with a body that libcurl builds and sends to a
 * FakeHttpServer, and with hand-written bodies and header values passed straight to the functions.
 * The first shows that the parser accepts what a real client sends. The others pin down edge cases
 * such as padding, an epilogue, escapes and broken input.
 */
#include "FakeTestClient.h"

#include "fakes/FakeHttpServer.h"
#include "fakes/FakeMultipart.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(FakeMultipart, ReadsFilesUploadedByCurl)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpResponse::Make(200, "text/plain", "ok"); });
    // The length is given because the data holds a zero byte; without it the constructor would
    // stop there and keep 12 of the 17 bytes.
    server.Start();
    // Binary data that contains what looks like line ends and delimiters.
    const QByteArray image("\x89PNG\r\n\x1a\n\r\n--\0tail", 17);
    curl_mime* mime = nullptr; // must outlive the transfer
    const CurlReply reply = CurlPerform(server.BaseUrl() + "/router/rest?method=upload", [&](CURL* curl) {
        mime = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "image");
        curl_mime_filename(part, "pic.png");
        curl_mime_type(part, "image/png");
        curl_mime_data(part, image.constData(), size_t(image.size()));
        part = curl_mime_addpart(mime);
        curl_mime_name(part, "note");
        curl_mime_data(part, "\xE4\xB8\xAD", CURL_ZERO_TERMINATED);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    });
    // CurlPerform has already released its easy handle, so nothing refers to the parts any more.
    // Freeing comes before the assertions because a failed ASSERT leaves the test at once and
    // would leak them.
    curl_mime_free(mime);
    ASSERT_EQ(reply.Code, CURLE_OK);
    ASSERT_EQ(server.RequestCount(), 1u);
    const FakeHttpRequest request = server.Requests().front();
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Query, "method=upload");

    std::vector<FakeMultipartPart> parts;
    QString error;
    ASSERT_TRUE(ParseMultipartFormData(request.Header("content-type"), request.Body, parts, &error))
        << error.toStdString();
    // A wrong count must stop the test here, since the lines below index both parts.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].FieldName, "image");
    EXPECT_EQ(parts[0].FileName, "pic.png");
    EXPECT_EQ(parts[0].ContentType, "image/png");
    EXPECT_EQ(parts[0].Data, image);
    EXPECT_EQ(parts[1].FieldName, "note");
    EXPECT_TRUE(parts[1].FileName.isEmpty());
    EXPECT_EQ(parts[1].Data, "\xE4\xB8\xAD");
}

// One row of the table below. An empty firstFileName means that the file name is not compared.
struct MultipartCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    bool ok;
    std::vector<std::pair<QByteArray, QByteArray>> fieldAndData; // expected parts when ok
    QByteArray firstFileName;
};

TEST(FakeMultipart, ParsesWellFormedBodiesAndRejectsBrokenOnes)
{
    // In the first row two CRLFs follow the blank line of the second part: one is the data, the
    // other belongs to the delimiter, so "\r\n" is expected. In the second row there is just one,
    // which the delimiter takes, and the data is empty.
    const MultipartCase cases[] = {
        {"quoted boundary, preamble and epilogue", "multipart/form-data; boundary=\"b b\"",
         "preamble\r\n--b b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b b\r\n"
         "Content-Disposition: form-data; name=\"f\"; filename=\"x\\\"y.txt\"\r\nContent-Type: text/plain\r\n\r\n"
         "\r\n\r\n--b b--\r\nepilogue",
         true, {{"a", "1"}, {"f", "\r\n"}}, ""},
        {"file name with semicolon, part after padding", "multipart/form-data; charset=utf-8; boundary=XY",
         "--XY  \r\ncontent-disposition: form-data; filename=\"a;b.jpg\"; name=image\r\n\r\n\r\n--XY--", true,
         {{"image", ""}}, "a;b.jpg"},
        {"no boundary parameter", "multipart/form-data", "--x\r\n\r\n--x--", false, {}, ""},
        {"not multipart", "application/x-www-form-urlencoded; boundary=x", "--x--", false, {}, ""},
        {"no closing delimiter", "multipart/form-data; boundary=x",
         "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\ndata", false, {}, ""},
        {"part without disposition", "multipart/form-data; boundary=x", "--x\r\nContent-Type: a/b\r\n\r\nd\r\n--x--",
         false, {}, ""},
        {"garbage after delimiter", "multipart/form-data; boundary=x", "--xyz\r\n\r\n--x--", false, {}, ""},
    };
    for (const MultipartCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeMultipartPart> parts;
        QString error;
        // A mismatch ends the whole test, so later rows are not tried; the trace names the row
        // that failed.
        ASSERT_EQ(ParseMultipartFormData(c.contentType, c.body, parts, &error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(parts.empty());
            continue;
        }
        ASSERT_EQ(parts.size(), c.fieldAndData.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].FieldName, c.fieldAndData[i].first);
            EXPECT_EQ(parts[i].Data, c.fieldAndData[i].second);
        }
        if (!c.firstFileName.isEmpty()) {
            EXPECT_EQ(parts[0].FileName, c.firstFileName);
        }
    }
}

TEST(FakeMultipart, HeaderParameterUnquotesAndIgnoresCase)
{
    // Between its quotes the header holds a\\b\"c. A backslash makes the next character literal,
    // which leaves a\b"c.
    const QByteArray disposition = "form-data; NAME=\"field\"; filename=\"a\\\\b\\\"c\"; size=12";
    EXPECT_EQ(FakeHeaderParameter(disposition, "name"), "field");
    EXPECT_EQ(FakeHeaderParameter(disposition, "filename"), "a\\b\"c");
    EXPECT_EQ(FakeHeaderParameter(disposition, "size"), "12");
    EXPECT_TRUE(FakeHeaderParameter(disposition, "missing").isEmpty());
}

} // namespace
} // namespace kx::test
