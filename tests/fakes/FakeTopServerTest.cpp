/*
 * Runs the fake platform over real HTTP with curl and checks how it judges, records and answers
 * requests. Expected signatures are computed here from signed texts written out by hand, not with
 * the fake's own signing functions, so an error in the fake's sorting, decoding or placing of the
 * secret shows up as a mismatch. A typical test scripts a reply, sends a query with its sign
 * appended, then compares the body with the script and the recorded request with what was sent.
 * The REST tests start from one shared query and its signed text, and change both together when a
 * call should still verify.
 */
#include "FakeTestClient.h"

#include "fakes/FakeTopServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// These digits are also spelled out in the queries and signed texts below, so a change here has to
// be made there too.
const QString AppKey = QStringLiteral("12345678");
const QByteArray Secret = "test-secret";

// Upper case matters: the fake compares the sign exactly, and the "sign in lower case" case below
// expects a refusal.
QByteArray Md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

// A REST call as the client sends it: pairs in insertion order, values
// percent-encoded (blank %20, "&" %26, Chinese as UTF-8 bytes).
const QByteArray RestQuery = "session=sess-1&v=2.0&method=taobao.trades.sold.get&app_key=12345678"
                             "&timestamp=2013-08-23%2014%3A05%3A09&sign_method=md5&format=json"
                             "&title=%E4%B8%AD%20%E6%96%87%26x&page_size=40&page_no=1&fields=tid%2Ctitle";
// Its signed text, written out by hand: names in byte order, name + value.
const QByteArray RestText = "app_key12345678fieldstid,titleformatjsonmethodtaobao.trades.sold.getpage_no1"
                            "page_size40sessionsess-1sign_methodmd5timestamp2013-08-23 14:05:09"
                            "title\xE4\xB8\xAD \xE6\x96\x87&xv2.0";
// Needs Secret and RestText to be initialized first, which holds because globals of one source
// file are initialized in the order they are defined.
const QByteArray RestSign = Md5Hex(Secret + RestText + Secret);

// A body that is not a JSON object gives an empty object, so later lookups yield defaults instead
// of failing.
QJsonObject ParseJson(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// Gives 0 when there is no "error_response", since each missing step of the lookup falls back to
// an empty value. The tests use 0 to mean that the call was accepted.
int ErrorCode(const CurlReply& reply)
{
    return ParseJson(reply.Body).value("error_response").toObject().value("code").toInt();
}

// GoogleTest builds a new fixture for each test, so scripts, declared empty names and recorded
// requests do not carry over from one test to the next.
class FakeTopServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Top.Start();
        Top.SetReply("taobao.trades.sold.get", R"({"trades_sold_get_response":{"total_results":0}})");
    }
    // The query must already be percent-encoded; it goes into the URL as it stands. `configure`
    // can set further curl options, such as an upload body.
    CurlReply Rest(const QByteArray& query, const std::function<void(CURL*)>& configure = {})
    {
        return CurlPerform(Top.APIUrl() + "?" + QString::fromLatin1(query), configure);
    }

    FakeTopServer Top{AppKey, QString::fromLatin1(Secret)};
};

TEST_F(FakeTopServerTest, PublishesItsAddresses)
{
    // The port is known only once the server runs, so the expected base address is built from the
    // live one.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(Top.Http().Port());
    EXPECT_EQ(Top.APIUrl(), base + "/router/rest");
    EXPECT_EQ(Top.SessionUrl(), base + "/container");
    EXPECT_EQ(Top.RefreshUrl(), base + "/container/refresh");
    EXPECT_EQ(Top.StreamUrl(), base + "/stream");
    EXPECT_EQ(Top.AuthCodeUrl(), base + "/auth/authorize.htm");
}

TEST_F(FakeTopServerTest, HandSignedCallVerifiesAndGetsScriptedReply)
{
    const CurlReply reply = Rest(RestQuery + "&sign=" + RestSign);
    EXPECT_TRUE(reply.Headers.contains("Content-Type: application/json;charset=UTF-8\r\n"));
    EXPECT_EQ(reply.Code, CURLE_OK);
    EXPECT_EQ(reply.Body, R"({"trades_sold_get_response":{"total_results":0}})");
    ASSERT_EQ(Top.RequestCount(), 1u);
    // Requests() returns a copy of the list, so the element is copied out; a pointer or iterator
    // into that temporary would dangle.
    const FakeTopRequest request = Top.Requests().front();
    EXPECT_TRUE(request.Verified) << request.Reason.toStdString();
    EXPECT_EQ(request.Method, "taobao.trades.sold.get");
    EXPECT_EQ(request.Parameter("title"), QString::fromUtf8("中 文&x"));
    // Comparing the text as well as the verdict shows where two readings of the rule differ, which
    // a bare hash mismatch cannot.
    EXPECT_EQ(request.SignText, RestText);
    EXPECT_TRUE(Top.AllRequestsVerified());
}

struct RefusedCase {
    const char* name;
    QByteArray query;
    int code;
};

TEST_F(FakeTopServerTest, RefusesWhatDoesNotVerifyWithThePlatformsErrors)
{
    // Edits a copy, so RestQuery stays intact for the next case.
    auto with = [](const char* from, const char* to) { return QByteArray(RestQuery).replace(from, to); };
    const QByteArray sign = "&sign=" + RestSign;
    // Cases built with `with` keep the sign of the unchanged query, so it no longer matches. Those
    // expecting 21, 29, 30, 31, 32 or 34 therefore also show that the specific parameter error is
    // reported ahead of 25. Undecodable queries end in 25 as well: "%G4" is no hexadecimal escape,
    // and the bytes D6 D0 are not valid UTF-8.
    const RefusedCase cases[] = {
        {"wrong sign", RestQuery + "&sign=" + Md5Hex("something else"), 25},
        {"sign in lower case", RestQuery + "&sign=" + RestSign.toLower(), 25},
        {"secret only before", RestQuery + "&sign=" + Md5Hex(Secret + RestText), 25},
        {"missing sign", RestQuery, 24},
        {"changed parameter", with("page_no=1", "page_no=2") + sign, 25},
        {"added parameter", RestQuery + "&extra=1" + sign, 25},
        {"value sent in the signing code page", with("%E4%B8%AD", "%D6%D0") + sign, 25},
        {"bad percent escape", with("%E4%B8", "%G4%B8") + sign, 25},
        {"other app key", with("app_key=12345678", "app_key=87654321") + sign, 29},
        {"no method", with("method=taobao.trades.sold.get", "method=") + sign, 21},
        {"no timestamp", with("&timestamp=2013-08-23%2014%3A05%3A09", "") + sign, 30},
        {"timestamp not in TOP form", with("2013-08-23%2014%3A05%3A09", "2013-08-23T14%3A05%3A09") + sign, 31},
        {"no version", with("&v=2.0", "") + sign, 32},
        {"other version", with("v=2.0", "v=1.0") + sign, 34},
        {"other sign method", with("sign_method=md5", "sign_method=hmac") + sign, 25},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of one and the overall verdict below would include the earlier
        // cases.
        Top.ClearRequests();
        const CurlReply reply = Rest(c.query);
        // A refusal travels in the JSON body; the HTTP status stays 200.
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(ErrorCode(reply), c.code);
        ASSERT_EQ(Top.RequestCount(), 1u);
        EXPECT_FALSE(Top.Requests().front().Verified);
        EXPECT_FALSE(Top.Requests().front().Reason.isEmpty());
        EXPECT_FALSE(Top.AllRequestsVerified());
    }
    const QJsonObject error = ParseJson(Rest(RestQuery + "&sign=x").Body)["error_response"].toObject();
    EXPECT_EQ(error["msg"].toString(), "Invalid signature");
}

TEST_F(FakeTopServerTest, EmptyParameterIsSignedOnlyWhenDeclared)
{
    // The client left "nick" (empty) out of the query but signed its name.
    const QByteArray text = QByteArray(RestText).replace("page_no1", "nickpage_no1");
    // The hash covers "nick" while the query does not carry it, just as the sender would do it.
    // "nick" sorts between "method" and "page_no", hence its place in the text.
    const QByteArray query = RestQuery + "&sign=" + Md5Hex(Secret + text + Secret);
    Top.ExpectEmptyParameter("nick", "taobao.other.get");
    // The declaration is for another method, so it adds nothing here and the signatures differ.
    EXPECT_EQ(ErrorCode(Rest(query)), 25);

    Top.ExpectEmptyParameter("nick", "taobao.trades.sold.get");
    EXPECT_EQ(ErrorCode(Rest(query)), 0);
    // A request that does not sign the name now fails: the declaration is exact.
    EXPECT_EQ(ErrorCode(Rest(RestQuery + "&sign=" + RestSign)), 25);
    // An empty value that does travel in the query is signed as sent.
    EXPECT_EQ(ErrorCode(Rest(RestQuery + "&nick=&sign=" + Md5Hex(Secret + text + Secret))), 0);
}

TEST_F(FakeTopServerTest, RefreshIsSignedWithSecretAfterTheText)
{
    // The refresh spells its key "appkey", without the underscore of the REST calls. Sorting puts
    // refresh_token before sessionkey although the query sends them the other way round.
    const QByteArray text = "appkey12345678refresh_tokenrt-1sessionkeysess-1";
    const QByteArray query = "appkey=12345678&sessionkey=sess-1&refresh_token=rt-1&sign=";
    const QString url = Top.RefreshUrl() + "?" + QString::fromLatin1(query);

    const QJsonObject good = ParseJson(CurlPerform(url + Md5Hex(text + Secret)).Body);
    EXPECT_EQ(good["top_session"].toString(), FakeTopServer::RefreshedSessionKey);
    EXPECT_EQ(good["refresh_token"].toString(), FakeTopServer::RefreshedToken);
    for (const char* key : {"expires_in", "re_expires_in", "r1_expires_in", "r2_expires_in", "w1_expires_in",
                            "w2_expires_in"})
        EXPECT_GT(good[key].toInt(), 0) << key;
    // Fetched before the refused calls below, which are recorded too and would raise the count.
    const auto refreshes = Top.RequestsFor(FakeTopServer::RefreshMethod);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_TRUE(refreshes.front().Verified) << refreshes.front().Reason.toStdString();
    EXPECT_EQ(refreshes.front().Address, FakeTopRequest::Endpoint::Refresh);

    // The REST rule (secret on both sides) does not verify here.
    const QJsonObject refused = ParseJson(CurlPerform(url + Md5Hex(Secret + text + Secret)).Body);
    EXPECT_EQ(refused["error"].toString(), "invalid-signature");
    EXPECT_FALSE(Top.AllRequestsVerified());

    // Signed correctly for what it sends, so the 402 comes from the absent refresh_token and not
    // from the signature.
    const QJsonObject noToken = ParseJson(
        CurlPerform(Top.RefreshUrl() + "?appkey=12345678&sessionkey=sess-1&sign="
                    + QString::fromLatin1(Md5Hex("appkey12345678sessionkeysess-1" + Secret)))
            .Body);
    EXPECT_EQ(noToken["error"].toString(), "402");

    // The same well-signed request as the first one now gets the scripted error in place of the
    // default reply.
    Top.SetRefreshError("407", "refresh token invalid");
    const QJsonObject scripted = ParseJson(CurlPerform(url + Md5Hex(text + Secret)).Body);
    EXPECT_EQ(scripted["error"].toString(), "407");
    EXPECT_EQ(scripted["error_description"].toString(), "refresh token invalid");
}

TEST_F(FakeTopServerTest, RecordsFilesOfMultipartUploadsSentEitherWay)
{
    Top.SetReply("taobao.trades.sold.get", "{}");
    // Curl sends a body of known size with a Content-Length unless told otherwise, so both ways of
    // framing the body are covered.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        Top.ClearRequests();
        curl_mime* mime = nullptr;
        curl_slist* headers = nullptr;
        // The file is not part of the signed text: the sign of the plain call still verifies
        // because the signed parameters stay in the URL.
        const CurlReply reply = Rest(RestQuery + "&sign=" + RestSign, [&](CURL* curl) {
            mime = curl_mime_init(curl);
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "image");
            curl_mime_filename(part, "a.jpg");
            curl_mime_type(part, "image/jpeg");
            // The length is given explicitly: 3 image bytes, CR, LF and two dashes make 7. The
            // line break followed by dashes looks like the start of a boundary, so a parser that
            // stops there would lose data.
            curl_mime_data(part, "\xFF\xD8\xFF\r\n--", 7);
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
            if (chunked) {
                headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
                curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            }
        });
        // Curl keeps using the mime structure and header list during the transfer, so they are
        // freed only after Rest has returned. `headers` is still null in the unchunked round,
        // which curl accepts.
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        EXPECT_EQ(reply.Code, CURLE_OK);
        ASSERT_EQ(Top.RequestCount(), 1u);
        const FakeTopRequest request = Top.Requests().front();
        EXPECT_TRUE(request.Verified) << request.Reason.toStdString();
        EXPECT_EQ(request.Http.Method, "POST");
        EXPECT_EQ(request.Http.Chunked, chunked);
        ASSERT_EQ(request.Files.size(), 1u);
        EXPECT_EQ(request.Files[0].FieldName, "image");
        EXPECT_EQ(request.Files[0].FileName, "a.jpg");
        EXPECT_EQ(request.Files[0].ContentType, "image/jpeg");
        EXPECT_EQ(request.Files[0].Data, QByteArray("\xFF\xD8\xFF\r\n--", 7));
    }
}

TEST_F(FakeTopServerTest, RepliesFromQueueThenFunctionThenFixedReply)
{
    const QByteArray query = RestQuery + "&sign=" + RestSign;
    Top.PushReply("taobao.trades.sold.get", "page 1");
    Top.PushReply("taobao.trades.sold.get", "page 2");
    EXPECT_EQ(Rest(query).Body, "page 1");
    EXPECT_EQ(Rest(query).Body, "page 2");
    // The queue is used up and no function is set yet, so the fixed reply from SetUp answers.
    EXPECT_EQ(Rest(query).Body, R"({"trades_sold_get_response":{"total_results":0}})");
    // The fixed reply is still set, so the next call shows that the function goes before it.
    Top.SetReplyFunction("taobao.trades.sold.get", [](const FakeTopRequest& request) {
        return ("size " + request.Parameter("page_size")).toUtf8();
    });
    EXPECT_EQ(Rest(query).Body, "size 40");

    const QByteArray other = QByteArray(RestQuery).replace("taobao.trades.sold.get", "taobao.nothing.get");
    // Only the method's value changes, not a name, so the sorted order of the text still holds.
    const QByteArray otherText = QByteArray(RestText).replace("taobao.trades.sold.get", "taobao.nothing.get");
    EXPECT_EQ(ErrorCode(Rest(other + "&sign=" + Md5Hex(Secret + otherText + Secret))), 22);
    // Error 22 is about the missing script, not the signature: the call was well signed and counts
    // as verified.
    EXPECT_TRUE(Top.AllRequestsVerified());
}

// One CurlSession makes both calls. The matching connection ids and the count of one show that the
// second call reused the first connection.
TEST_F(FakeTopServerTest, TwoCallsShareOneKeptAliveConnection)
{
    CurlSession session;
    const QString url = Top.APIUrl() + "?" + QString::fromLatin1(RestQuery + "&sign=" + RestSign);
    EXPECT_EQ(session.Perform(url).Code, CURLE_OK);
    EXPECT_EQ(session.Perform(url).Code, CURLE_OK);
    const auto requests = Top.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Http.ConnectionId, requests[1].Http.ConnectionId);
    EXPECT_EQ(Top.Http().ConnectionCount(), 1);
    EXPECT_TRUE(Top.AllRequestsVerified());
}

TEST_F(FakeTopServerTest, StreamNeedsSignatureAndOtherRoutesDoNot)
{
    Top.SetStreamHandler([](const FakeHttpRequest&) { return FakeHttpResponse::Make(200, "text/plain", "notices"); });
    Top.Route("/download/result.zip", [](const FakeHttpRequest&) {
        return FakeHttpResponse::Make(200, "application/zip", "PK");
    });
    const QByteArray text = "app_key12345678user_id42";
    const QString stream = Top.StreamUrl() + "?app_key=12345678&user_id=42&sign=";
    EXPECT_EQ(CurlPerform(stream + Md5Hex(Secret + text + Secret)).Body, "notices");
    // The secret only after the text is the refresh rule; the stream needs it on both sides and
    // answers in the REST error form.
    EXPECT_EQ(ErrorCode(CurlPerform(stream + Md5Hex(text + Secret))), 25);
    EXPECT_EQ(CurlPerform(Top.Http().BaseUrl() + "/download/result.zip").Body, "PK");
    EXPECT_EQ(CurlPerform(Top.Http().BaseUrl() + "/elsewhere").Status, 404);
    // The two stream calls count, the refused one included; the download and the unknown path do
    // not.
    EXPECT_EQ(Top.RequestCount(), 2u); // only the signed addresses are judged
}

} // namespace
} // namespace kx::test
