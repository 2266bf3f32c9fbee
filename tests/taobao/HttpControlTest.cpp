/*
 * Drives a TIdHttpControl with GETs and POSTs against an in-process loopback server, then compares
 * what the server recorded, what the caller got back and what was dumped to disk. Tests on the
 * shared fixture change its reply and status fields before a call, and the server's handler reads
 * them when the request arrives. Dump files go to a temporary folder and take their time stamp
 * from a frozen clock, so their full names can be spelled out in the expectations. Failures
 * surface as THttpError, whose text is checked for leaving out the session value from the address.
 */
#include "taobao/HttpControl.h"
#include "taobao/IdHttpControl.h"

#include "support/Files.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeMultipart.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace kx::taobao;
using kx::test::FakeHttpRequest;
using kx::test::FakeHttpResponse;
using kx::test::FakeHttpServer;

namespace {

// Every dump the fixture's control writes is stamped with this instant, which is why the expected
// file names end in 2013-08-23-14-05-09.
const QDateTime kNow(QDate(2013, 8, 23), QTime(14, 5, 9));

// A loopback port nothing listens on: bound, never listened, then closed.
uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the port, and binding to port 0 makes the kernel pick a free one;
    // getsockname then reads back which one it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Gives each test a running server, an empty dump folder and a control wired to both. The server's
// handler captures this and reads status and reply at request time, so a test can change them
// between two calls.
class HttpControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be started first, because address() builds on its BaseUrl().
        server.Start();
        http.SetDumpFolder(dir.file("temp"));
        http.SetClock([] { return kNow; });
    }

    // The default query carries sess-KEY so that the failure tests can search exception texts for
    // it.
    QString address(const QString& query = QStringLiteral("method=x&session=sess-KEY")) const
    {
        return server.BaseUrl() + QStringLiteral("/router/rest?") + query;
    }
    // For tests that make a single call. A wrong count is recorded without stopping the test, so
    // an empty list yields a default request instead of calling front() on nothing.
    FakeHttpRequest onlyRequest() const
    {
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? FakeHttpRequest{} : requests.front();
    }
    // Sorted by name, not by time of writing, so expected lists must be alphabetical. A folder
    // that was not created reads as an empty list.
    QStringList dumps() const { return QDir(dir.file("temp")).entryList(QDir::Files, QDir::Name); }

    QByteArray reply = QByteArray("{\"ok\":true}");
    int status = 200;
    FakeHttpServer server{[this](const FakeHttpRequest&) {
        return FakeHttpResponse::Make(status, "application/json;charset=UTF-8", reply);
    }};
    kx::test::TempDir dir;
    TIdHttpControl http;
};

} // namespace

TEST(ParamFileItemsTest, ContentTypeByExtension)
{
    // The extension is matched without regard to case and taken after the last dot, so x.tar.png
    // is a PNG. A name with no dot has no extension, even when the whole name is "png".
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"a.bmp", "image/bmp"},       {"a.GIF", "image/gif"},          {"a.jpg", "image/jpeg"},
        {"a.JpEg", "image/jpeg"},     {"a.png", "image/png"},          {"x.tar.png", "image/png"},
        {"a.txt", "application/octet-stream"}, {"noext", "application/octet-stream"},
        {"png", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentTypeForFileName(c.name), QString::fromLatin1(c.type)) << c.name;
}

TEST(ParamFileItemsTest, AddFileTakesTheBareNameAndTheBytes)
{
    kx::test::TempDir dir;
    // The explicit length of 8 keeps the NUL and the byte after it; without it the array would end
    // at the NUL.
    const QByteArray bytes("\x89PNG\r\n\x00\x01", 8);
    ASSERT_TRUE(kx::test::writeBytes(dir.file("商品.PNG"), bytes));
    TParamFileItems files;
    const TParamFileItem* item = files.AddFile(QStringLiteral("image"), dir.file("商品.PNG"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FieldName, QStringLiteral("image"));
    // The folder is dropped and the name keeps its own case, although the upper-case extension
    // still maps to image/png.
    EXPECT_EQ(item->FileName, QStringLiteral("商品.PNG"));
    EXPECT_EQ(item->ContentType, QStringLiteral("image/png"));
    EXPECT_EQ(item->Data, bytes);
    // An unreadable path is reported by a null pointer and adds no item, so the count stays at 1.
    EXPECT_EQ(files.AddFile(QStringLiteral("image"), dir.file("missing.png")), nullptr);
    EXPECT_EQ(files.Count(), 1);
}

TEST_F(HttpControl, GetDecodesTheReplyFromUtf8)
{
    reply = QStringLiteral("{\"nick\":\"张三\"}").toUtf8();
    QString response;
    http.HttpGet(address(), QStringLiteral("taobao.user.get"), response);
    EXPECT_EQ(response, QStringLiteral("{\"nick\":\"张三\"}"));
    const FakeHttpRequest request = onlyRequest();
    EXPECT_EQ(request.Method, "GET");
    // The target must arrive exactly as it was given, query included.
    EXPECT_EQ(request.Target, "/router/rest?method=x&session=sess-KEY");
    EXPECT_TRUE(request.Body.isEmpty());
}

TEST_F(HttpControl, EveryRequestCarriesTheClientHeaders)
{
    QString response;
    http.HttpGet(address(), QStringLiteral("a"), response);
    http.HttpPost(address(), response, QStringLiteral("b"), TParamFileItems());
    TParamFileItems files;
    // Building the item in memory avoids needing a file on disk; its presence is what turns the
    // third call into a multipart POST.
    files.Emplace(TParamFileItem{"image", "a.gif", "image/gif", "GIF89a"});
    http.HttpPost(address(), response, QStringLiteral("c"), files);
    for (const FakeHttpRequest& request : server.Requests()) {
        EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)") << request.Method.data();
        EXPECT_EQ(request.Header("Accept"), "text/html, */*") << request.Method.data();
        // libcurl can add Expect by itself to larger POST bodies, so its absence has to be
        // checked.
        EXPECT_FALSE(request.Headers.Contains("Expect")) << request.Method.data();
        EXPECT_FALSE(request.Headers.Contains("Authorization")) << request.Method.data();
    }
    // Without this count the loop above would pass on an empty request list.
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(HttpControl, PostWithoutFilesHasAnEmptyFormBody)
{
    QString response;
    // The parameters travel in the address even for a POST. The query is already percent-encoded
    // and must not be encoded again, which would turn %E5 into %25E5.
    http.HttpPost(address(QStringLiteral("num_iid=7&q=%E5%BC%A0")), response, QStringLiteral("t"), TParamFileItems());
    const FakeHttpRequest request = onlyRequest();
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Query, "num_iid=7&q=%E5%BC%A0");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    // An empty body still has to announce its length as zero.
    EXPECT_EQ(request.Header("Content-Length"), "0");
    EXPECT_TRUE(request.Body.isEmpty());
    EXPECT_EQ(response, QStringLiteral("{\"ok\":true}"));
}

TEST_F(HttpControl, PostWithFilesSendsOnePartPerFileInOrder)
{
    // Bytes that would break a careless multipart writer: NUL, CR LF and a
    // line that looks like a boundary.
    // Large enough that libcurl would otherwise ask for "100 Continue".
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n\x00\xff\r\n--boundary\r\n", 24).repeated(80000);
    // The .dat name used for this text is outside the known image extensions, so its part is
    // expected as application/octet-stream.
    const QByteArray text = QStringLiteral("说明\n").toUtf8();
    ASSERT_TRUE(kx::test::writeBytes(dir.file("picture.png"), picture));
    ASSERT_TRUE(kx::test::writeBytes(dir.file("notes.dat"), text));
    TParamFileItems files;
    ASSERT_NE(files.AddFile(QStringLiteral("image"), dir.file("picture.png")), nullptr);
    ASSERT_NE(files.AddFile(QStringLiteral("extra"), dir.file("notes.dat")), nullptr);

    QString response;
    http.HttpPost(address(QStringLiteral("method=taobao.item.img.upload&num_iid=7")), response,
                  QStringLiteral("taobao.item.img.upload"), files);

    const FakeHttpRequest request = onlyRequest();
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Query, "method=taobao.item.img.upload&num_iid=7");
    EXPECT_FALSE(request.Headers.Contains("Expect"));
    EXPECT_TRUE(request.Header("Content-Type").startsWith("multipart/form-data; boundary="))
        << request.Header("Content-Type").data();
    std::vector<kx::test::FakeMultipartPart> parts;
    QString error;
    // Parsing the body back checks the framing as a receiver would see it. The assertions here and
    // on the count stop the test before parts[0] and parts[1] are indexed.
    ASSERT_TRUE(kx::test::ParseMultipartFormData(request.Header("Content-Type"), request.Body, parts, &error))
        << error.toStdString();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].FieldName, "image");
    EXPECT_EQ(parts[0].FileName, "picture.png");
    EXPECT_EQ(parts[0].ContentType, "image/png");
    // Compared inside EXPECT_TRUE so that a mismatch prints a size rather than two arrays of 24 *
    // 80000 = 1,920,000 bytes.
    EXPECT_TRUE(parts[0].Data == picture) << parts[0].Data.size() << " bytes";
    EXPECT_EQ(parts[1].FieldName, "extra");
    EXPECT_EQ(parts[1].FileName, "notes.dat");
    EXPECT_EQ(parts[1].ContentType, "application/octet-stream");
    EXPECT_EQ(parts[1].Data, text);
}

TEST_F(HttpControl, RepliesAreDumpedRawExceptTheSessionRefresh)
{
    // GBK bytes: the dump keeps them as received even though the text
    // handed back is decoded as UTF-8.
    reply = QByteArray("{\"title\":\"\xd5\xc5\xc8\xfd\"}");
    QString response;
    http.HttpGet(address(), QStringLiteral("taobao.trades.sold.get"), response);
    // This method name is the one exception: its reply is fetched like the others but leaves no
    // file.
    http.HttpGet(address(), QStringLiteral("taobao.refresh.sessionkey"), response);
    http.HttpPost(address(), response, QStringLiteral("taobao.item.img.upload"), TParamFileItems());

    // Three calls leave two files. The upload was requested last but sorts first, as "item" comes
    // before "trades".
    EXPECT_EQ(dumps(), QStringList({"taobao.item.img.upload-2013-08-23-14-05-09.txt",
                                    "taobao.trades.sold.get-2013-08-23-14-05-09.txt"}));
    EXPECT_EQ(kx::test::readBytes(dir.file("temp/taobao.trades.sold.get-2013-08-23-14-05-09.txt")), reply);
}

TEST_F(HttpControl, ASecondDumpInTheSameSecondKeepsTheFirst)
{
    QString response;
    reply = "first";
    http.HttpGet(address(), QStringLiteral("taobao.user.get"), response);
    // The clock stands still, so both dumps want the same name; the later one gets the suffix -2
    // and the first file stays untouched.
    reply = "second";
    http.HttpGet(address(), QStringLiteral("taobao.user.get"), response);
    EXPECT_EQ(kx::test::readBytes(dir.file("temp/taobao.user.get-2013-08-23-14-05-09.txt")), "first");
    EXPECT_EQ(kx::test::readBytes(dir.file("temp/taobao.user.get-2013-08-23-14-05-09-2.txt")), "second");
}

TEST_F(HttpControl, DumpFolderDefaultsToTheProgramFoldersTemp)
{
    // The fixture's own control already had its folder set, so a new one is needed to see the
    // default.
    TIdHttpControl fresh;
    EXPECT_EQ(fresh.DumpFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/temp"));
}

TEST_F(HttpControl, AnErrorStatusThrowsWithTheReplyAndIsNotDumped)
{
    status = 500;
    reply = "{\"error\":\"boom\"}";
    // A recognisable value, so the check after the loop can tell that a failed call did not write
    // to the caller's string.
    QString response = QStringLiteral("before");
    // Mode 0 is the GET and mode 1 the POST; both must fail in the same way.
    for (int mode = 0; mode < 2; ++mode) {
        try {
            if (mode == 0)
                http.HttpGet(address(), QStringLiteral("taobao.user.get"), response);
            else
                http.HttpPost(address(), response, QStringLiteral("taobao.user.get"), TParamFileItems());
            ADD_FAILURE() << "no exception, mode " << mode;
        } catch (const THttpError& e) {
            EXPECT_EQ(e.StatusCode(), 500);
            // The exception carries the server's reply as raw bytes, so the caller can still read
            // the error text although response is unchanged.
            EXPECT_EQ(e.Body(), reply);
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("sess-KEY")));
        }
    }
    EXPECT_EQ(response, QStringLiteral("before"));
    EXPECT_TRUE(dumps().isEmpty());
}

TEST_F(HttpControl, ARefusedConnectionThrowsWithoutTheAddress)
{
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/router/rest?session=sess-KEY").arg(closedPort());
    QString response;
    try {
        http.HttpGet(refused, QStringLiteral("taobao.user.get"), response);
        ADD_FAILURE() << "no exception";
    } catch (const THttpError& e) {
        // Status 0 stands for a call that got no HTTP reply at all, as opposed to the 500 of a
        // server that answered.
        EXPECT_EQ(e.StatusCode(), 0);
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("sess-KEY"))) << e.what();
    }
    // The handle is still good for the next call.
    http.HttpGet(address(), QStringLiteral("taobao.user.get"), response);
    EXPECT_EQ(response, QStringLiteral("{\"ok\":true}"));
}

TEST_F(HttpControl, CookiesCarryOverToTheNextRequest)
{
    // Replaces the fixture's handler with one that echoes the received Cookie header as the body,
    // so the response text shows which cookies the control sent.
    server.SetHandler([](const FakeHttpRequest& request) {
        FakeHttpResponse response = FakeHttpResponse::Make(200, "text/plain", request.Header("Cookie"));
        response.Headers.Add("Set-Cookie", "cookie2=abc; Path=/");
        return response;
    });
    QString first;
    QString second;
    http.HttpGet(address(), QStringLiteral("a"), first);
    http.HttpGet(address(), QStringLiteral("b"), second);
    // No cookie is held before the first reply, so the first echo is empty. The second contains
    // just the name and value; the Path attribute is not sent back.
    EXPECT_EQ(first.toStdString(), "");
    EXPECT_EQ(second.toStdString(), "cookie2=abc");
}

TEST_F(HttpControl, ProxyEnvironmentIsIgnored)
{
    // A proxy that does not exist: a request that went to it would fail.
    const bool wasSet = qEnvironmentVariableIsSet("http_proxy");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so wasSet is
    // needed to restore the right state.
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toUtf8());
    QString response;
    // Catching the exception here lets the restore below run, so later tests in this process do
    // not inherit the dead proxy.
    try {
        http.HttpGet(address(), QStringLiteral("a"), response);
    } catch (const THttpError& e) {
        ADD_FAILURE() << e.what();
    }
    if (wasSet)
        qputenv("http_proxy", saved);
    else
        qunsetenv("http_proxy");
    EXPECT_EQ(response.toStdString(), "{\"ok\":true}");
}
