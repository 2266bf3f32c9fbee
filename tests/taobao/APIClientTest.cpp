// The API client end to end: the program's signing and HTTP control against
// the fake platform, which checks every request's signature on its own.
#include "support/Files.h"
#include "fakes/FakeTopServer.h"
#include "net/Log.h"
#include "taobao/IdHttpControl.h"
#include "taobao/TaoBaoAPIClient.h"
#include "taobao/TaoBaoAPIList.h"
#include "taobao/TopDateTime.h"
#include "taobao/TopProtocol.h"
#include "taobao/api/RefreshSessionKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace kx::taobao;
using kx::test::FakeTopServer;
using kx::test::readBytes;

namespace {

// Test methods: each counts how often its reply reached ParseResponse.
std::atomic<int> gParsed{0};
// Goes up and down with each EchoResponse made and destroyed. Zero after a failed call proves that
// a half-finished response was not leaked.
std::atomic<int> gResponsesAlive{0};

class EchoResponse : public TTaoBaoAPIResponse {
public:
    explicit EchoResponse(TTaoBaoAPIItem* api) : TTaoBaoAPIResponse(api) { ++gResponsesAlive; }
    ~EchoResponse() override { --gResponsesAlive; }
    QString Text;
};

// The three ways a reader can end once it has built its response: return true, throw, or return
// false.
enum class Behaviour { Echo, Throw, Refuse };

// The behaviour is a template argument because RegisterAPI() takes a type, so each variant has to
// be a class of its own.
template <Behaviour B>
class TestItem : public TTaoBaoAPINormalItem {
public:
    bool ParseResponse(const JsonValue& value, const QString&, std::unique_ptr<TTaoBaoAPIResponse>& response) override
    {
        // Counted before the value is read, so that a reader that throws counts as reached too.
        ++gParsed;
        auto r = std::make_unique<EchoResponse>(this);
        // The reader gets the whole reply and steps into the method's own "echo_response" member
        // itself.
        r->Text = value.O("echo_response").S("text");
        // The caller already holds the response when the Throw and Refuse variants fail, so it is
        // up to the client to drop it and return null.
        response = std::move(r);
        if (B == Behaviour::Throw) throw std::runtime_error("unreadable date-time");
        return B == Behaviour::Echo;
    }
};

class EchoItem : public TestItem<Behaviour::Echo> {
    void Describe() override { MethodName = QStringLiteral("kaixun.test.echo"); }
};
class ThrowingItem : public TestItem<Behaviour::Throw> {
    void Describe() override { MethodName = QStringLiteral("kaixun.test.throwing"); }
};
class RefusingItem : public TestItem<Behaviour::Refuse> {
    void Describe() override { MethodName = QStringLiteral("kaixun.test.refusing"); }
};
// Differs from EchoItem in its name and format setting. With this format a reply that EchoItem
// would accept fails before ParseResponse() is reached.
class XmlItem : public TestItem<Behaviour::Echo> {
    void Describe() override
    {
        MethodName = QStringLiteral("kaixun.test.xml");
        FormatIndex = 1;
    }
};
class TaskItem : public TestItem<Behaviour::Echo> {
    void Describe() override
    {
        MethodName = QStringLiteral("kaixun.test.task");
        // This kind sends the reply to the client's OnAtsTaskSubmit hook instead of
        // ParseResponse(), so the inherited Echo reader stays unused.
        Kind = kApiKindAsyncTask;
    }
};

// The registry outlives the single test, while SetUp() runs for each one. The static initializer
// makes the registration happen once per process.
void registerTestMethods()
{
    static const bool once = [] {
        RegisterTaoBaoAPIs();
        RegisterAPI<EchoItem>();
        RegisterAPI<ThrowingItem>();
        RegisterAPI<RefusingItem>();
        RegisterAPI<XmlItem>();
        RegisterAPI<TaskItem>();
        return true;
    }();
    (void)once;
}

class APIClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestMethods();
        // Logs still open from an earlier test are closed before the folder changes, so this
        // test's entries land in its own TaoBaoAPI.log.
        kx::net::CloseAllLogs();
        kx::net::SetLogFolder(dir.path());
        server.Start();
        // Client and fake platform must share the key and secret: each computes the signature on
        // its own, and the two only agree when both start from the same values.
        protocol.FAppKey = server.AppKey();
        protocol.FAppSecret = server.AppSecret();
        protocol.FAPIUrl = server.APIUrl();
        protocol.FSessionUrl = server.SessionUrl();
        protocol.FStreamUrl = server.StreamUrl();
        // A value distinctive enough to be searched for in requests and in the log.
        protocol.Session().FSessionKey = QStringLiteral("session-key-7f2c");
        http.SetDumpFolder(dir.filePath("temp"));
        // The counter is global, so whatever the previous test left in it is cleared.
        gParsed = 0;
    }
    // Closes the logs while their folder still exists, since dir is removed with the fixture. The
    // signature check then covers the requests of every test here, including tests that never look
    // at a request themselves.
    void TearDown() override
    {
        kx::net::CloseAllLogs();
        EXPECT_TRUE(server.AllRequestsVerified());
    }

    // Makes a call in the default mode without files. Names and values are paired by position, so
    // both lists need the same length and order.
    bool call(const QString& method, std::unique_ptr<TTaoBaoAPIResponse>& response,
              const QStringList& names = {}, const std::vector<TParamValue>& values = {})
    {
        return client.ExecuteAPI(&http, method, names, values, response);
    }
    // Gives an empty text as long as no log file exists, so a test can take the log's size before
    // anything has been written.
    QString log() const { return QString::fromUtf8(readBytes(dir.filePath("TaoBaoAPI.log"))); }

    QTemporaryDir dir;
    FakeTopServer server{QStringLiteral("12000345"), QStringLiteral("f0e1d2c3b4a5968778695a4b3c2d1e0f")};
    TTaoBaoAuth_TopProtocal protocol;
    TIdHttpControl http;
    // Declared after protocol, whose address it keeps, and therefore destroyed before it.
    TTaoBaoAPIClient client{&protocol};
};

TEST_F(APIClient, TypedResponseFromASignedCall)
{
    server.SetReply(QStringLiteral("kaixun.test.echo"), R"({"echo_response":{"text":"你好 & 再见"}})");
    std::unique_ptr<TTaoBaoAPIResponse> response;
    // The nick contains a space and Chinese characters, which must come through both the signing
    // and the URL encoding unchanged. The number 2 travels as the text "2".
    ASSERT_TRUE(call(QStringLiteral("kaixun.test.echo"), response, {QStringLiteral("nick"), QStringLiteral("page_no")},
                     {QStringLiteral("卖家 一号"), int64_t(2)}));
    auto* echo = dynamic_cast<EchoResponse*>(response.get());
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->Text, QStringLiteral("你好 & 再见"));
    // The response points back to the registered item itself, not to a copy.
    EXPECT_EQ(echo->API(), FindAPI(QStringLiteral("kaixun.test.echo")));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Verified) << requests[0].Reason.toStdString();
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("nick")), QStringLiteral("卖家 一号"));
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("page_no")), QStringLiteral("2"));
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("session")), QStringLiteral("session-key-7f2c"));
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("format")), QStringLiteral("json"));
}

TEST_F(APIClient, EmptyParameterIsSignedButNotSent)
{
    // The request shows no trace of a parameter that is signed but left out. The fake has to be
    // told of it beforehand, or its own signature would differ from the client's.
    server.ExpectEmptyParameter(QStringLiteral("buyer_nick"), QStringLiteral("kaixun.test.echo"));
    server.SetReply(QStringLiteral("kaixun.test.echo"), R"({"echo_response":{"text":"ok"}})");
    std::unique_ptr<TTaoBaoAPIResponse> response;
    EXPECT_TRUE(call(QStringLiteral("kaixun.test.echo"), response, {QStringLiteral("buyer_nick")}, {QString()}));
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_FALSE(server.Requests()[0].Has(QStringLiteral("buyer_nick")));
}

// Replies that end in a logged failure, each with the text the log shows
// and whether the method's reader was reached.
TEST_F(APIClient, FailedCallsAreLoggedAndReturnNothing)
{
    // A null logged means that the log is not checked for that case. In the third case the reply
    // holds a good echo_response beside an error_response, and the error wins: the reader is not
    // reached. The task case fails because no OnAtsTaskSubmit hook is set.
    struct Case {
        const char* method;
        QByteArray reply;
        const char* logged;
        int parsed;
    } cases[] = {
        {"kaixun.test.echo", "   \r\n ", "未成功", 0},
        {"kaixun.test.echo", "{\"echo_response\":", "解析Json失败:{\"echo_response\":", 0},
        {"kaixun.test.echo",
         R"({"echo_response":{"text":"looks fine"},"error_response":{"code":27,"msg":"Invalid session"}})",
         "执行API返回错误信息:", 0},
        {"kaixun.test.throwing", R"({"echo_response":{"text":"x"}})", "解析Json出错", 1},
        {"kaixun.test.refusing", R"({"echo_response":{"text":"x"}})", nullptr, 1},
        {"kaixun.test.xml", R"({"echo_response":{"text":"x"}})", nullptr, 0},
        {"kaixun.test.task", R"({"topats_response":{"task":{"task_id":1}}})", "解析任务Json出错", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + std::string(" ") + c.reply.toStdString());
        server.SetReply(QString::fromUtf8(c.method), c.reply);
        gParsed = 0;
        // The log grows from case to case and several cases use the same method, so only the text
        // added by this call is searched.
        const qsizetype logBefore = log().size();
        std::unique_ptr<TTaoBaoAPIResponse> response;
        EXPECT_FALSE(call(QString::fromUtf8(c.method), response));
        EXPECT_EQ(response, nullptr);
        EXPECT_EQ(gParsed, c.parsed);
        // The throwing and the refusing reader have each built a response by now; it must be
        // destroyed, not merely withheld from the caller.
        EXPECT_EQ(gResponsesAlive, 0);
        const QString added = log().mid(logBefore);
        if (c.logged) {
            EXPECT_TRUE(added.contains(QString::fromUtf8(c.logged))) << added.toStdString();
            EXPECT_TRUE(added.contains(QStringLiteral("TTaoBaoAPIClient.ExecuteAPI")));
            EXPECT_TRUE(added.contains(QString::fromUtf8(c.method)));
        }
    }
}

TEST_F(APIClient, UnknownMethodSendsNothing)
{
    std::unique_ptr<TTaoBaoAPIResponse> response;
    EXPECT_FALSE(call(QStringLiteral("taobao.no.such.method"), response));
    EXPECT_FALSE(call(QStringLiteral("KAIXUN.TEST.ECHO"), response)); // names match exactly
    EXPECT_EQ(server.RequestCount(), 0u);
    // One entry for each call: the lookup fails before anything is sent.
    EXPECT_EQ(log().count(QStringLiteral("此API不存在")), 2);
}

TEST_F(APIClient, ErrorResponseGoesToTheHandlerOrStaysRegistered)
{
    server.SetReply(QStringLiteral("kaixun.test.echo"),
                    R"({"error_response":{"code":15,"msg":"Remote service error","sub_code":"isv.trade-not-exist",)"
                    R"("sub_msg":"交易不存在"}})");
    std::unique_ptr<TErrorResponse> received;
    TTaoBaoAPIItem* receivedApi = nullptr;
    // The handler receives ownership. Moving the object out keeps it alive after the call, so its
    // fields can be checked below.
    client.OnErrorResponse = [&](TTaoBaoAPIClient* c, TTaoBaoAPIItem* api, std::unique_ptr<TErrorResponse> e) {
        EXPECT_EQ(c, &client);
        receivedApi = api;
        received = std::move(e);
    };
    std::unique_ptr<TTaoBaoAPIResponse> response;
    EXPECT_FALSE(call(QStringLiteral("kaixun.test.echo"), response));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(receivedApi, FindAPI(QStringLiteral("kaixun.test.echo")));
    EXPECT_EQ(received->Code, 15);
    EXPECT_EQ(received->Msg, QStringLiteral("Remote service error"));
    EXPECT_EQ(received->SubCode, QStringLiteral("isv.trade-not-exist"));
    EXPECT_EQ(received->SubMsg, QStringLiteral("交易不存在"));
    received.reset();

    // A throwing handler is logged; the call still fails quietly.
    client.OnErrorResponse = [](TTaoBaoAPIClient*, TTaoBaoAPIItem*, std::unique_ptr<TErrorResponse>) {
        throw std::runtime_error("window gone");
    };
    EXPECT_FALSE(call(QStringLiteral("kaixun.test.echo"), response));
    EXPECT_TRUE(log().contains(QStringLiteral("FOnErrorResponse")));

    // Without a handler the error response lives in the registry.
    client.OnErrorResponse = nullptr;
    // The registry is shared by the whole process, and other tests may have left entries in it,
    // such as the failed call above that gets an error_response without a handler. So the growth
    // by one is checked, not a total.
    const int before = TErrorResponse::RegisteredCount();
    EXPECT_FALSE(call(QStringLiteral("kaixun.test.echo"), response));
    EXPECT_EQ(TErrorResponse::RegisteredCount(), before + 1);
    // None of the three calls reached the reader, whatever became of the error response.
    EXPECT_EQ(gParsed, 0);
}

TEST_F(APIClient, ErrorResponseWithoutCodeReadsZero)
{
    TErrorResponse fresh;
    // -1 stands until a reply is parsed. Parsing overwrites it even when the reply has no code,
    // which then reads as 0.
    EXPECT_EQ(fresh.Code, -1);
    fresh.ParseFromJson(ParseJson(QStringLiteral(R"({"msg":"no code"})")));
    EXPECT_EQ(fresh.Code, 0);
    EXPECT_EQ(fresh.Msg, QStringLiteral("no code"));
}

TEST_F(APIClient, AsynchronousMethodGoesToTheTaskHook)
{
    server.SetReply(QStringLiteral("kaixun.test.task"), R"({"topats_response":{"task":{"task_id":881,"created":"2026-12-16 10:00:00"}}})");
    int64_t taskId = 0;
    client.OnAtsTaskSubmit = [&](TTaoBaoAPIClient*, TTaoBaoAPIItem* api, const JsonValue& reply, THttpControl* h) {
        EXPECT_EQ(api->MethodName, QStringLiteral("kaixun.test.task"));
        EXPECT_EQ(h, &http);
        // FirstMember() enters "topats_response" without naming it; from there task.task_id gives
        // 881.
        taskId = reply.FirstMember().O("task").I("task_id");
        // The hook's result becomes the result of the call. An asynchronous call can therefore
        // succeed while response stays null, because the reply names only a task and not the data.
        return taskId != 0;
    };
    std::unique_ptr<TTaoBaoAPIResponse> response;
    EXPECT_TRUE(call(QStringLiteral("kaixun.test.task"), response));
    EXPECT_EQ(response, nullptr);
    EXPECT_EQ(taskId, 881);
    EXPECT_EQ(gParsed, 0);
}

TEST_F(APIClient, TransportErrors)
{
    // A GET that cannot reach the server is a logged failure.
    protocol.FAPIUrl = QStringLiteral("http://127.0.0.1:1/router/rest");
    std::unique_ptr<TTaoBaoAPIResponse> response;
    EXPECT_FALSE(call(QStringLiteral("kaixun.test.echo"), response));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("调用Http出错")));
    EXPECT_TRUE(text.contains(QStringLiteral("TTaoBaoAPIClient.CustomExecuteAPI")));
    EXPECT_TRUE(text.contains(QStringLiteral("未成功")));
    // The address holds the session key: it never reaches the log.
    EXPECT_FALSE(text.contains(QStringLiteral("session-key-7f2c")));

    // A POST's transport error reaches the caller, and the lock is free again.
    TParamFileItems files;
    EXPECT_THROW(client.ExecuteAPI(&http, QStringLiteral("kaixun.test.echo"), {}, {}, response, kCallModePostFiles,
                                   &files),
                 std::exception);
    // A lock left held by the throwing call would block later use of the same control. A
    // successful try_lock() takes the lock, so it is released again on the next line.
    EXPECT_TRUE(http.Lock().try_lock());
    http.Lock().unlock();
}

TEST_F(APIClient, PostCarriesTheFileAndSignedParameters)
{
    server.SetReply(QStringLiteral("kaixun.test.echo"), R"({"echo_response":{"text":"uploaded"}})");
    TParamFileItems files;
    auto* item = files.Emplace();
    item->FieldName = QStringLiteral("image");
    item->FileName = QStringLiteral("商品.JPG");
    item->ContentType = QStringLiteral("image/jpeg");
    // The length is given because the data contains a zero byte, where a plain C string would end:
    // 4 bytes, 12 characters with their spaces, and 2 bytes make 18.
    item->Data = QByteArray("\xFF\xD8\xFF\xE0 jpeg bytes \x00\x01", 18);
    std::unique_ptr<TTaoBaoAPIResponse> response;
    // The item number does not fit in 32 bits, so it also shows that the value is carried as a
    // 64-bit integer all the way.
    ASSERT_TRUE(client.ExecuteAPI(&http, QStringLiteral("kaixun.test.echo"), {QStringLiteral("num_iid")},
                                  {int64_t(1500123456789)}, response, kCallModePostFiles, &files));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Http.Method, "POST");
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("num_iid")), QStringLiteral("1500123456789"));
    ASSERT_EQ(requests[0].Files.size(), 1u);
    EXPECT_EQ(requests[0].Files[0].Data, item->Data);
}

// Adds to the API fixture a session that may be refreshed; each test then changes at most the one
// thing that matters to it.
class Refresh : public APIClient {
protected:
    void SetUp() override
    {
        APIClient::SetUp();
        TTaoBaoSession& s = protocol.Session();
        s.FExpiresIn = 86400;
        s.FReExpiresIn = 86400 * 30;
        s.FRefreshTokenValue = QStringLiteral("refresh-token-1c9d");
        // Issued a minute ago, the session is well inside both of its terms, 86400 and 86400 * 30
        // = 2592000, so neither stands in the way of a refresh.
        s.FIssuedAt = FormatTopDateTime(QDateTime::currentDateTime().addSecs(-60));
    }
};

TEST_F(Refresh, RenewsTheSessionWithoutDumpingTheReply)
{
    QString code, text, description;
    ASSERT_TRUE(client.RefreshSessionKey(&http, code, text, description));
    // The new key and the new token both replace the old ones in the session, so later calls use
    // them.
    EXPECT_EQ(protocol.Session().SessionKey(), FakeTopServer::RefreshedSessionKey);
    EXPECT_EQ(protocol.Session().RefreshToken(), FakeTopServer::RefreshedToken);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Address, kx::test::FakeTopRequest::Endpoint::Refresh);
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("sessionkey")), QStringLiteral("session-key-7f2c"));
    EXPECT_EQ(requests[0].Parameter(QStringLiteral("refresh_token")), QStringLiteral("refresh-token-1c9d"));
    // The refresh goes to its own address with its own parameter names. The key is sent as
    // "sessionkey", and none of the system parameters of an ordinary API call may appear.
    for (const char* system : {"method", "session", "timestamp", "app_key", "v", "format", "sign_method"})
        EXPECT_FALSE(requests[0].Has(QString::fromLatin1(system))) << system;

    // The reply contains the new session key, so it may be left neither in a dump file nor in the
    // log. The list is also empty when the folder was never created.
    EXPECT_TRUE(QDir(dir.filePath("temp")).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(log().contains(FakeTopServer::RefreshedSessionKey));
}

TEST_F(Refresh, RefusedRefreshHandsBackTheCodeAndItsText)
{
    server.SetRefreshError(QStringLiteral("407"), QStringLiteral("refresh token invalid"));
    QString code, text, description;
    EXPECT_FALSE(client.RefreshSessionKey(&http, code, text, description));
    EXPECT_EQ(code, QStringLiteral("407"));
    // The text is the program's own wording for code 407, while the description is the platform's
    // message passed on unchanged.
    EXPECT_EQ(text, QStringLiteral("refreshToken无效"));
    EXPECT_EQ(description, QStringLiteral("refresh token invalid"));
    // A refused refresh leaves the old key in the session.
    EXPECT_EQ(protocol.Session().SessionKey(), QStringLiteral("session-key-7f2c"));
}

TEST_F(Refresh, NotAttemptedWhenTheSessionCannotRefresh)
{
    // This one field is enough to rule the refresh out: the token and the other term are still
    // those set up as valid, yet no request is sent.
    protocol.Session().FExpiresIn = -1;
    QString code, text, description;
    EXPECT_FALSE(client.RefreshSessionKey(&http, code, text, description));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(RefreshErrorText, CodesAndUnknowns)
{
    EXPECT_EQ(RefreshErrorText(QStringLiteral("409")), QStringLiteral("调用次数超过限制（每天每个sessionKey最多60次）"));
    EXPECT_EQ(RefreshErrorText(QStringLiteral("476")), QStringLiteral("系统繁忙"));
    // 419 lies between the known codes 409 and 476, so codes are matched one by one and not by
    // range. A code that is not a number gets the same empty text.
    EXPECT_EQ(RefreshErrorText(QStringLiteral("419")), QString());
    EXPECT_EQ(RefreshErrorText(QStringLiteral("invalid_grant")), QString());
}

} // namespace
