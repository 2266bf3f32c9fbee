/*
 * Checks sign-in to TaoBao from end to end: signed callbacks, session lifetimes, refresh, settings
 * and session files, date text and service addresses. The fixture gives each test its own data,
 * home and log folders and a clock read from `now`. A test builds a query with callback() or loads
 * known values with fillSession(), runs an operation on `auth`, then checks the fields, the bytes
 * on disk or the log. The secret key is held outside the fixture, so ForgetSecretKey has to follow
 * a change of data folder.
 */
#include "taobao/TaoBaoAuth.h"
#include "taobao/TaoBaoAddresses.h"
#include "taobao/SecretStore.h"
#include "taobao/TopDateTime.h"
#include "net/Log.h"
#include "support/TempDir.h"
#include "support/Files.h"
#include "text/Gbk.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kx::taobao;
using kx::test::readBytes;
using kx::test::writeBytes;

namespace {

// Each name occurs after the one before it.
template <size_t N>
void expectInOrder(const QByteArray& raw, const char* const (&names)[N])
{
    // The search restarts at the previous hit, not past it, so a name found at the same offset as
    // its predecessor fails. The first name has to lie above offset 0, which the XML declaration
    // ahead of the attributes ensures.
    qsizetype at = 0;
    for (const char* name : names) {
        const qsizetype next = raw.indexOf(name, at);
        EXPECT_GT(next, at) << name;
        // A missing name gives -1. Taking the maximum keeps the last good offset, so the names
        // after it are still checked from there.
        at = std::max(at, next);
    }
}

const QDateTime kIssued(QDate(2013, 8, 23), QTime(14, 5, 9));

// Private key folder, log folder and working files per test; a fixed clock.
class TaoBao : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedXdg = qgetenv("XDG_DATA_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", dir.file("data").toUtf8());
        qputenv("HOME", dir.path().toUtf8());
        // Runs after the variables change, so the next save or load looks for its key in this
        // test's folder instead of reusing one from an earlier test.
        ForgetSecretKey();
        kx::net::CloseAllLogs();
        kx::net::SetLogFolder(dir.path());
        auth.FAppKey = QStringLiteral("12345678");
        auth.FAppSecret = QStringLiteral("sandbox-secret-0f3e");
        // The lambda reads `now` at each call, so a test moves time by assigning `now` after
        // setup.
        auth.Session().SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // `dir` is destroyed after this method returns, so logs inside it are closed while their
        // folder still exists.
        kx::net::CloseAllLogs();
        qputenv("XDG_DATA_HOME", savedXdg);
        qputenv("HOME", savedHome);
        ForgetSecretKey();
    }

    // Builds a query whose top_sign is computed from the same app key, parameters and session that
    // it carries. The defaults equal the values in SetUp, so another app key or secret gives a
    // query that is consistent in itself but foreign to `auth`.
    QString callback(const QByteArray& params, const QString& appKey = QStringLiteral("12345678"),
                     const QString& secret = QStringLiteral("sandbox-secret-0f3e"))
    {
        const QString p = QString::fromLatin1(params.toBase64());
        const QString session = QStringLiteral("6102a0b3sessionkey");
        const QString sign = QString::fromLatin1(CallbackSign(appKey, p, session, secret));
        return "top_appkey=" + appKey + "&top_parameters=" + p + "&top_session=" + session + "&top_sign=" + sign;
    }

    // Mixes ordinary values with edge ones: -1, which is also the cleared state of a number, a
    // real 0, and an empty string. A file round trip has to keep these apart. Texts such as
    // sk-live-1 are distinctive, so a search for them in a file or log is conclusive.
    void fillSession()
    {
        TTaoBaoSession& s = auth.Session();
        s.FSessionKey = "sk-live-1";
        s.FAppKey = "12345678";
        s.FParameters = "cGFyYW1z";
        s.FSign = "c2lnbg==";
        s.FTS = 1377238109000;
        s.FIFrame = -1;
        s.FExpiresIn = 86400;
        s.FRefreshTokenValue = "rt-live-2";
        s.FR1ExpiresIn = 1800;
        s.FR2ExpiresIn = 0;
        s.FW1ExpiresIn = -1;
        s.FW2ExpiresIn = 300;
        s.FVisitorId = "88001";
        s.FVisitorNick = QStringLiteral("开讯小店");
        s.FVisitorRole = 1;
        s.FSubVisitorId = "";
        s.FSubTaoBaoUserNick = QStringLiteral("开讯小店:客服");
        s.FReExpiresIn = 2592000;
        s.FIssuedAt = "2013-08-23 14:05:09";
    }

    QByteArray taobaoLog() { return readBytes(dir.file("TaoBaoAPI.log")); }

    QByteArray savedXdg, savedHome;
    kx::test::TempDir dir;
    TTaoBaoAuth auth;
    QDateTime now = kIssued;
};

} // namespace

TEST(TopDateTime, FormatAndRead)
{
    EXPECT_EQ(FormatTopDateTime(kIssued), "2013-08-23 14:05:09");
    // Midnight is written as a date alone, and one second later the time comes back. Reading the
    // short form gives midnight again, so nothing is lost.
    EXPECT_EQ(FormatTopDateTime(QDateTime(QDate(2013, 8, 23), QTime(0, 0))), "2013-08-23");
    EXPECT_EQ(FormatTopDateTime(QDateTime(QDate(2013, 8, 23), QTime(0, 0, 1))), "2013-08-23 00:00:01");
    struct Case {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2013-08-23 14:05:09", kIssued},
        {"2013-08-23", QDateTime(QDate(2013, 8, 23), QTime(0, 0))},
        {"", ZeroDateTime()},
        {"0", ZeroDateTime()},
    };
    // Empty text and "0" both read as 1899-12-30 00:00, so far back that a session issued then
    // counts as expired.
    for (const Case& c : cases) EXPECT_EQ(ParseTopDateTime(c.text), c.expected) << c.text;
    EXPECT_EQ(ZeroDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(TaoBao, FreshAndClearedSession)
{
    TTaoBaoAuth fresh;
    EXPECT_TRUE(fresh.Session().FIssuedAt.isEmpty());
    EXPECT_EQ(fresh.Session().FExpiresIn, -1);
    EXPECT_EQ(fresh.Session().Owner(), &fresh);
    fillSession();
    auth.Session().Clear();
    const TTaoBaoSession& s = auth.Session();
    EXPECT_TRUE(s.FSessionKey.isEmpty() && s.FRefreshTokenValue.isEmpty() && s.FVisitorNick.isEmpty());
    EXPECT_EQ(s.FTS, -1);
    EXPECT_EQ(s.FVisitorRole, -1);
    EXPECT_EQ(s.FReExpiresIn, -1);
    EXPECT_EQ(s.FIssuedAt, "2013-08-23 14:05:09") << "IssuedAt survives a clear";
}

TEST_F(TaoBao, CallbackTakesTheSessionAndItsParameters)
{
    // The nicknames go in as raw UTF-8 before the Base64 step, so the decoding of non-ASCII text
    // is checked too. No value equals the cleared -1, so a skipped key shows up.
    const QByteArray params = QStringLiteral("ts=1377238109000&iframe=1&expires_in=3600&refresh_token=rt1&"
                                             "r1_expires_in=1800&r2_expires_in=600&w1_expires_in=300&"
                                             "w2_expires_in=60&visitor_id=88001&visitor_nick=开讯小店&"
                                             "visitor_role=1&sub_visitor_id=9&sub_taobao_user_nick=开讯:客服&"
                                             "re_expires_in=7200").toUtf8();
    const QString query = callback(params);
    TTaoBaoSession& s = auth.Session();
    ASSERT_TRUE(s.ParseFromCallbackQuery(query));
    EXPECT_EQ(s.SessionKey(), "6102a0b3sessionkey");
    EXPECT_EQ(s.FAppKey, "12345678");
    EXPECT_EQ(s.FParameters, QString::fromLatin1(params.toBase64()));
    EXPECT_EQ(s.FTS, 1377238109000);
    EXPECT_EQ(s.FIFrame, 1);
    EXPECT_EQ(s.FExpiresIn, 3600);
    EXPECT_EQ(s.FRefreshTokenValue, "rt1");
    EXPECT_EQ(s.FR1ExpiresIn, 1800);
    EXPECT_EQ(s.FR2ExpiresIn, 600);
    EXPECT_EQ(s.FW1ExpiresIn, 300);
    EXPECT_EQ(s.FW2ExpiresIn, 60);
    EXPECT_EQ(s.FVisitorId, "88001");
    EXPECT_EQ(s.FVisitorNick, QStringLiteral("开讯小店"));
    EXPECT_EQ(s.FVisitorRole, 1);
    EXPECT_EQ(s.FSubVisitorId, "9");
    EXPECT_EQ(s.FSubTaoBaoUserNick, QStringLiteral("开讯:客服"));
    EXPECT_EQ(s.FReExpiresIn, 7200);
    // The stamp comes from the session's clock, not from ts: it is empty before the parse and
    // equals `now` after it.
    EXPECT_EQ(s.FIssuedAt, "2013-08-23 14:05:09");
}

TEST_F(TaoBao, CallbackWithoutLifetimesGetsTheDefaults)
{
    TTaoBaoSession& s = auth.Session();
    // The two fallbacks are one day (86400 s) and thirty days (2592000 s). Without them the
    // lifetime would stay at -1, which counts as expired at once.
    ASSERT_TRUE(s.ParseFromCallbackQuery(callback("visitor_id=88001&ts=5")));
    EXPECT_EQ(s.FExpiresIn, 86400);
    EXPECT_EQ(s.FReExpiresIn, 2592000);
    EXPECT_EQ(s.FR1ExpiresIn, -1) << "other absent keys stay cleared";
    EXPECT_TRUE(s.FRefreshTokenValue.isEmpty());
}

TEST_F(TaoBao, RejectedCallbacksLeaveTheSessionCleared)
{
    const QString good = callback("expires_in=3600");
    QString badSign = good;
    // Offset 9 is the length of "top_sign=", so this swaps the first character of the signature.
    // Choosing B when it is already A makes certain that the text changes.
    badSign.replace(badSign.indexOf("top_sign=") + 9, 1, badSign[badSign.indexOf("top_sign=") + 9] == u'A' ? "B" : "A");
    // In the third row the signature agrees with the query's own app key and our secret. A check
    // of top_sign over the received values alone would pass it, so the app key has to be compared
    // with FAppKey as well.
    struct Case {
        const char* name;
        QString query;
    } cases[] = {
        {"wrong top_sign", badSign},
        {"foreign top_appkey, signed with its own secret", callback("expires_in=3600", "99999999", "other-secret")},
        {"foreign top_appkey, signed with our secret", callback("expires_in=3600", "99999999")},
        {"signed with another secret", callback("expires_in=3600", "12345678", "other-secret")},
        {"top_session missing", QString(good).replace("top_session=", "top_sessionx=")},
        {"top_sign missing", good.left(good.indexOf("&top_sign="))},
        {"names are case-sensitive", QString(good).replace("top_appkey=", "TOP_APPKEY=")},
        {"empty", QString()},
    };
    for (const Case& c : cases) {
        // Starting from a full session shows that a refusal wipes the old login instead of leaving
        // it in place.
        fillSession();
        TTaoBaoSession& s = auth.Session();
        EXPECT_FALSE(s.ParseFromCallbackQuery(c.query)) << c.name;
        EXPECT_TRUE(s.SessionKey().isEmpty()) << c.name;
        EXPECT_TRUE(s.FAppKey.isEmpty() && s.FSign.isEmpty() && s.FParameters.isEmpty()) << c.name;
        EXPECT_EQ(s.FExpiresIn, -1) << c.name;
    }
    EXPECT_TRUE(auth.Session().ParseFromCallbackQuery(good)) << "the unmodified callback is accepted";
}

TEST_F(TaoBao, RemainingTimeExpiryAndRefresh)
{
    // No key or token is set in this test, so CanRefresh is judged by times alone. Remaining time
    // is the lifetime minus the seconds since issue, but not below 0: 86399 s after issue leaves
    // 1, and 86401 s leaves 0. An expired session can still be refreshed while its refresh window
    // is open, except when ExpiresIn is -1.
    struct Case {
        const char* name;
        QString issuedAt;
        qint64 expiresIn, reExpiresIn, secondsLater;
        qint64 sessionLeft, refreshLeft;
        bool expired, canRefresh;
    } cases[] = {
        {"one second before expiry", "2013-08-23 14:05:09", 86400, 2592000, 86399, 1, 2592000 - 86399, false, true},
        {"exactly at expiry", "2013-08-23 14:05:09", 86400, 2592000, 86400, 0, 2592000 - 86400, true, true},
        {"one second past expiry", "2013-08-23 14:05:09", 86400, 2592000, 86401, 0, 2592000 - 86401, true, true},
        {"ExpiresIn never set", "2013-08-23 14:05:09", -1, 2592000, 10, 0, 2592000 - 10, true, false},
        {"refresh window over", "2013-08-23 14:05:09", 86400, 2592000, 2592000, 0, 0, true, false},
        {"issued at \"0\"", "0", 86400, 2592000, 0, 0, 0, true, false},
        {"issued empty", "", 86400, 2592000, 0, 0, 0, true, false},
        {"date-only IssuedAt is midnight", "2013-08-23", 86400, 2592000, 0, 86400 - (14 * 3600 + 5 * 60 + 9), -1,
         false, true},
    };
    // In the date-only row, 14:05:09 is 50709 s after midnight, so 86400 - 50709 = 35691 s are
    // left.
    for (const Case& c : cases) {
        TTaoBaoSession& s = auth.Session();
        s.FIssuedAt = c.issuedAt;
        s.FExpiresIn = c.expiresIn;
        s.FReExpiresIn = c.reExpiresIn;
        now = kIssued.addSecs(c.secondsLater);
        EXPECT_EQ(s.SessionRemainingSeconds(), c.sessionLeft) << c.name;
        // A refreshLeft of -1 marks a row that leaves the refresh time unchecked.
        if (c.refreshLeft >= 0) {
            EXPECT_EQ(s.RefreshRemainingSeconds(), c.refreshLeft) << c.name;
        }
        EXPECT_EQ(s.IsExpired(), c.expired) << c.name;
        EXPECT_EQ(s.CanRefresh(), c.canRefresh) << c.name;
    }
    // Elapsed time is whole seconds, truncated toward zero.
    auth.Session().FIssuedAt = "2013-08-23 14:05:09";
    // FExpiresIn is still 86400 from the last row, so rounding the elapsed time up would make the
    // session expired.
    now = kIssued.addMSecs(86399 * 1000 + 999); // 86399.999 s: one whole second left
    EXPECT_FALSE(auth.Session().IsExpired());
}

TEST_F(TaoBao, RefreshTokenFallsBackToTheSessionKey)
{
    TTaoBaoSession& s = auth.Session();
    s.FSessionKey = "sk";
    EXPECT_EQ(s.RefreshToken(), "sk");
    s.FRefreshTokenValue = "rt";
    EXPECT_EQ(s.RefreshToken(), "rt");
}

TEST_F(TaoBao, ApplyRefreshFoldsInTheNewLifetimes)
{
    fillSession();
    // Two days on, the old one-day session is over. The 3600 s left at the end need both a new
    // issue stamp and the new lifetime.
    now = kIssued.addDays(2);
    TTaoBaoRefreshResult r;
    r.TopSession = "sk-new";
    r.ExpiresIn = 3600;
    r.RefreshToken = "rt-new";
    r.ReExpiresIn = 7200;
    r.R1ExpiresIn = 11;
    r.R2ExpiresIn = 12;
    r.W1ExpiresIn = 13;
    r.W2ExpiresIn = 14;
    TTaoBaoSession& s = auth.Session();
    ASSERT_TRUE(s.ApplyRefresh(r));
    EXPECT_EQ(s.SessionKey(), "sk-new");
    EXPECT_EQ(s.RefreshToken(), "rt-new");
    EXPECT_EQ(s.FExpiresIn, 3600);
    EXPECT_EQ(s.FReExpiresIn, 7200);
    EXPECT_EQ(s.FR1ExpiresIn, 11);
    EXPECT_EQ(s.FW2ExpiresIn, 14);
    EXPECT_EQ(s.FIssuedAt, "2013-08-25 14:05:09");
    EXPECT_EQ(s.FVisitorNick, QStringLiteral("开讯小店")) << "other fields kept";
    EXPECT_EQ(s.FTS, 1377238109000);
    EXPECT_EQ(s.SessionRemainingSeconds(), 3600);

    TTaoBaoRefreshResult empty;
    EXPECT_FALSE(s.ApplyRefresh(empty));
    EXPECT_EQ(s.SessionKey(), "sk-new") << "a reply without a key keeps the session";
}

TEST_F(TaoBao, SessionFileRoundTripsEveryFieldWithSecretsProtected)
{
    fillSession();
    const QString file = dir.file("Session.xml");
    ASSERT_TRUE(auth.Session().SaveToXmlFile(file));

    // A second object does the load, so the values can come only from the file. It can read what
    // `auth` protected because both use the key in this test's data folder.
    TTaoBaoAuth other;
    TTaoBaoSession& s = other.Session();
    ASSERT_TRUE(s.LoadFromXmlFile(file));
    const TTaoBaoSession& o = auth.Session();
    EXPECT_EQ(s.FSessionKey, o.FSessionKey);
    EXPECT_EQ(s.FAppKey, o.FAppKey);
    EXPECT_EQ(s.FParameters, o.FParameters);
    EXPECT_EQ(s.FSign, o.FSign);
    EXPECT_EQ(s.FTS, o.FTS);
    EXPECT_EQ(s.FIFrame, -1);
    EXPECT_EQ(s.FExpiresIn, o.FExpiresIn);
    EXPECT_EQ(s.FRefreshTokenValue, o.FRefreshTokenValue);
    EXPECT_EQ(s.FR1ExpiresIn, o.FR1ExpiresIn);
    EXPECT_EQ(s.FR2ExpiresIn, 0);
    EXPECT_EQ(s.FW1ExpiresIn, -1);
    EXPECT_EQ(s.FW2ExpiresIn, o.FW2ExpiresIn);
    EXPECT_EQ(s.FVisitorId, o.FVisitorId);
    EXPECT_EQ(s.FVisitorNick, o.FVisitorNick);
    EXPECT_EQ(s.FVisitorRole, o.FVisitorRole);
    EXPECT_EQ(s.FSubVisitorId, o.FSubVisitorId);
    EXPECT_EQ(s.FSubTaoBaoUserNick, o.FSubTaoBaoUserNick);
    EXPECT_EQ(s.FReExpiresIn, o.FReExpiresIn);
    EXPECT_EQ(s.FIssuedAt, o.FIssuedAt);

    // The raw bytes are checked as well, because a round trip would succeed even with the secrets
    // in clear.
    const QByteArray raw = readBytes(file);
    EXPECT_TRUE(raw.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>")) << raw.left(60).toStdString();
    for (const char* secret : {"sk-live-1", "cGFyYW1z", "rt-live-2"}) EXPECT_FALSE(raw.contains(secret)) << secret;
    EXPECT_TRUE(raw.contains("Top_Parameters_W1_Expires_In=\"-1\""));
    // The nickname is sought as GBK bytes. GBK extends GB2312 and keeps its codes, so characters
    // of the smaller set still fit the declared encoding.
    EXPECT_TRUE(raw.contains(kx::text::toGbk(QStringLiteral("Top_Parameters_Visitor_Nick=\"开讯小店\""))));

    // Attributes in table order.
    const char* const order[] = {"Top_Session", "Top_AppKey", "Top_Parameters=", "Top_Sign", "Top_Parameters_TS",
                           "Top_Parameters_IFrame", "Top_Parameters_Expires_In", "Top_Parameters_Refresh_Token",
                           "Top_Parameters_R1_Expires_In", "Top_Parameters_R2_Expires_In",
                           "Top_Parameters_W1_Expires_In", "Top_Parameters_W2_Expires_In",
                           "Top_Parameters_Visitor_ID", "Top_Parameters_Visitor_Nick", "Top_Parameters_Visitor_Role",
                           "Top_Parameters_Sub_Visitor_ID", "Top_Parameters_Sub_TaoBao_User_Nick",
                           "Top_Parameters_Re_Expires_In", "Top_Parameters_DateTime"};
    // "Top_Parameters=" carries its equals sign because the bare name also begins
    // Top_Parameters_TS and others, and could match the wrong attribute.
    expectInOrder(raw, order);
    EXPECT_FALSE(taobaoLog().contains("sk-live-1"));
}

TEST_F(TaoBao, SessionFileWithoutDateTimeReadsAsIssuedLongAgo)
{
    fillSession();
    const QString file = dir.file("Session.xml");
    ASSERT_TRUE(auth.Session().SaveToXmlFile(file));
    QByteArray raw = readBytes(file);
    // The pattern has to match the saved text exactly. Otherwise nothing is removed and the stamp
    // still reads 2013 instead of "0".
    raw.replace("Top_Parameters_DateTime=\"2013-08-23 14:05:09\"", "");
    ASSERT_TRUE(writeBytes(file, raw));
    ASSERT_TRUE(auth.Session().LoadFromXmlFile(file));
    EXPECT_EQ(auth.Session().FIssuedAt, "0");
    EXPECT_TRUE(auth.Session().IsExpired());
}

TEST_F(TaoBao, SessionFileFailures)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
    // A missing file is a quiet failure, while content that cannot be read has to leave a log
    // entry. An absent number is as much an error as a malformed one.
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
        bool logged;
    } cases[] = {
        {"missing file", {}, false},
        {"malformed number", head + "<AppSetting Top_Session=\"plain-sk\" Top_AppKey=\"123\" Top_Parameters=\"\" "
                                    "Top_Sign=\"s\" Top_Parameters_TS=\"77\" Top_Parameters_IFrame=\"1x\"/>",
         true},
        {"absent number", head + "<AppSetting Top_Session=\"plain-sk\" Top_AppKey=\"123\" Top_Parameters_TS=\"77\"/>",
         true},
        {"malformed XML", head + "<AppSetting Top_Session=\"plain-sk\"", true},
    };
    for (const Case& c : cases) {
        // The pointer difference is the row index, so the malformed number lands in Session-1.xml,
        // which is loaded again below.
        const QString file = dir.file(QStringLiteral("Session-%1.xml").arg(&c - cases));
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(writeBytes(file, c.content));
        }
        fillSession();
        // The log grows from row to row, so only the part added by this load is examined. An
        // earlier row's entry would otherwise satisfy a later one.
        const QByteArray logBefore = taobaoLog();
        EXPECT_FALSE(auth.Session().LoadFromXmlFile(file)) << c.name;
        const QByteArray added = taobaoLog().mid(logBefore.size());
        EXPECT_EQ(added.contains("方法:TTaoBaoSession.LoadFromXmlFile"), c.logged) << c.name;
        if (c.logged) {
            EXPECT_TRUE(added.contains(" 异常:") && added.contains("单元:uTaoBaoAuth")) << c.name;
        }
        EXPECT_FALSE(added.contains("plain-sk")) << c.name;
    }
    // The malformed number keeps what was read before it, and the rest cleared.
    const TTaoBaoSession& s = auth.Session();
    // The plain Top_Session, the app key and TS=77 are taken, then IFrame="1x" stops the load.
    // fillSession had set FExpiresIn to 86400, so the -1 shows that the old values were cleared
    // first.
    fillSession();
    auth.Session().LoadFromXmlFile(dir.file("Session-1.xml"));
    EXPECT_EQ(s.SessionKey(), "plain-sk");
    EXPECT_EQ(s.FAppKey, "123");
    EXPECT_EQ(s.FTS, 77);
    EXPECT_EQ(s.FIFrame, -1);
    EXPECT_EQ(s.FExpiresIn, -1);
    EXPECT_TRUE(s.FVisitorNick.isEmpty());
}

TEST_F(TaoBao, AppSettingRoundTripAndOlderPlainFiles)
{
    auth.FAPIUrl = "https://gw.api.tbsandbox.com/router/rest";
    auth.FSessionUrl = "https://container.api.tbsandbox.com/container";
    auth.FCallBackUrl = QStringLiteral("https://example.cn/回调");
    auth.FAuthCodeUrl = "https://open.sandbox.taobao.com/auth/authorize.htm";
    auth.FStreamUrl = "https://stream.api.tbsandbox.com/stream";
    const QString file = dir.file("AppSetting.xml");
    ASSERT_TRUE(auth.SaveToXmlFile(file));
    const QByteArray raw = readBytes(file);
    EXPECT_FALSE(raw.contains("sandbox-secret-0f3e"));
    const char* const order[] = {"AppKey=", "AppSecret=", "APIUrl=", "SessionUrl=", "CallBackUrl=", "AuthCodeUrl=", "StreamUrl="};
    expectInOrder(raw, order);

    TTaoBaoAuth loaded;
    ASSERT_TRUE(loaded.LoadFromXmlFile(file));
    EXPECT_EQ(loaded.FAppSecret, auth.FAppSecret);
    EXPECT_EQ(loaded.FAppKey, auth.FAppKey);
    EXPECT_EQ(loaded.FAPIUrl, auth.FAPIUrl);
    EXPECT_EQ(loaded.FSessionUrl, auth.FSessionUrl);
    EXPECT_EQ(loaded.FCallBackUrl, auth.FCallBackUrl);
    EXPECT_EQ(loaded.FAuthCodeUrl, auth.FAuthCodeUrl);
    EXPECT_EQ(loaded.FStreamUrl, auth.FStreamUrl);

    // An earlier version wrote the secret in clear, GBK, with attributes missing.
    const QString older = dir.file("old.xml");
    ASSERT_TRUE(writeBytes(older, kx::text::toGbk(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
        "<AppSetting AppKey=\"12345678\" AppSecret=\"0123456789abcdef0123456789abcdef\" CallBackUrl=\"http://店/\"/>\r\n"))));
    // `loaded` still holds the settings of the previous file, so an empty FAPIUrl shows that an
    // absent attribute clears its field. The unprotected secret comes back as written.
    ASSERT_TRUE(loaded.LoadFromXmlFile(older));
    EXPECT_EQ(loaded.FAppSecret, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(loaded.FCallBackUrl, QStringLiteral("http://店/"));
    EXPECT_TRUE(loaded.FAPIUrl.isEmpty());

    // A missing file is an empty configuration, not an error.
    EXPECT_TRUE(loaded.LoadFromXmlFile(dir.file("none.xml")));
    EXPECT_TRUE(loaded.FAppKey.isEmpty() && loaded.FAppSecret.isEmpty());

    // Broken XML is reported with false and a log entry. A missing file gives true here, whereas
    // the session's loader returns false for it.
    ASSERT_TRUE(writeBytes(older, "<AppSetting AppKey="));
    EXPECT_FALSE(loaded.LoadFromXmlFile(older));
    EXPECT_TRUE(taobaoLog().contains("方法:TTaoBaoAuth.LoadFromXmlFile"));
}

TEST_F(TaoBao, SaveWithoutAUsableKeyFailsRatherThanWritingInClear)
{
    // A plain file stands where the data folder would be, so no key can be read or created beneath
    // it. Unlike withdrawn permissions, this also works when the tests run as root.
    ASSERT_TRUE(writeBytes(dir.file("blocker"), "x"));
    qputenv("XDG_DATA_HOME", dir.file("blocker").toUtf8());
    ForgetSecretKey();
    const QString file = dir.file("AppSetting.xml");
    EXPECT_FALSE(auth.SaveToXmlFile(file));
    // Holds whether the save left no file or a partial one.
    EXPECT_FALSE(readBytes(file).contains("sandbox-secret-0f3e"));
    EXPECT_TRUE(taobaoLog().contains("方法:TTaoBaoAuth.SaveToXmlFile"));
    EXPECT_FALSE(taobaoLog().contains("sandbox-secret-0f3e"));
}

TEST_F(TaoBao, SavedFilesReadAsGb2312InXmllint)
{
    // An outside reader is used because the round-trip tests would miss an encoding mistake shared
    // by the writer and the reader.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed for this check";
    fillSession();
    auth.FCallBackUrl = QStringLiteral("http://店铺/回调");
    const QString session = dir.file("Session.xml");
    const QString app = dir.file("AppSetting.xml");
    ASSERT_TRUE(auth.Session().SaveToXmlFile(session));
    ASSERT_TRUE(auth.SaveToXmlFile(app));
    struct Case {
        QString file;
        QString xpath;
        QString expected;
    } cases[] = {
        {session, "string(/AppSetting/@Top_Parameters_Visitor_Nick)", QStringLiteral("开讯小店")},
        {session, "string(/AppSetting/@Top_Parameters_Sub_TaoBao_User_Nick)", QStringLiteral("开讯小店:客服")},
        {session, "string(/AppSetting/@Top_Parameters_W1_Expires_In)", "-1"},
        {app, "string(/AppSetting/@CallBackUrl)", QStringLiteral("http://店铺/回调")},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(xmllint, {"--xpath", c.xpath, c.file});
        // False if the program does not start or runs over ten seconds; the assert then ends the
        // test before an exit code is read.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), c.expected) << c.xpath.toStdString();
    }
    QProcess p;
    // With --noout the document is not printed, so the exit code alone tells whether the whole
    // file could be read.
    p.start(xmllint, {"--noout", "--encode", "GB2312", session});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(TaoBaoAddresses, DefaultsAndSettings)
{
    kx::test::TempDir dir;
    const QString ini = dir.file("Kaixun.INI");
    // The settings file does not exist yet, so both sets are the built-in defaults.
    const TTaoBaoAddressSet sandbox = LoadAddressSet(ini, true);
    const TTaoBaoAddressSet production = LoadAddressSet(ini, false);
    EXPECT_EQ(sandbox.APIUrl, DefaultSandboxAddresses().APIUrl);
    EXPECT_NE(sandbox.APIUrl, production.APIUrl);
    for (const TTaoBaoAddressSet& s : {sandbox, production}) {
        EXPECT_TRUE(s.APIUrl.endsWith("/router/rest"));
        EXPECT_TRUE(s.SessionUrl.endsWith("/container"));
        EXPECT_TRUE(s.AuthCodeUrl.endsWith("/auth/authorize.htm"));
        EXPECT_TRUE(s.StreamUrl.endsWith("/stream"));
    }
    // The section holds a single key. APIUrl is taken from it and StreamUrl keeps its default, so
    // changing one address does not require listing the others.
    ASSERT_TRUE(writeBytes(ini, "[TaoBaoProduction]\nAPIUrl=https://gw.api.taobao.com/router/rest\n"));
    const TTaoBaoAddressSet changed = LoadAddressSet(ini, false);
    EXPECT_EQ(changed.APIUrl, "https://gw.api.taobao.com/router/rest");
    EXPECT_EQ(changed.StreamUrl, production.StreamUrl);
}
