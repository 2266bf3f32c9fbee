/*
 * Checks which server certificates the HTTP client accepts, by making real TLS requests to a local
 * server. Each request writes a leaf certificate and its key to files, starts a server with them
 * and turns the outcome into text: the reply body, or "refused: " and the error. The client has to
 * be given the CA file before its first request, which SetUp does.
 */
#include "taobao/IdHttpControl.h"

#include "fakes/FakeTlsCertificate.h"
#include "fakes/FakeHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kx::taobao;
using kx::test::FakeHttpRequest;
using kx::test::FakeHttpResponse;
using kx::test::FakeHttpServer;
using kx::test::TestCertificate;

namespace {

// A test CA (the client's only trust anchor) and a second one it does not
// trust; each case serves one leaf certificate.
class Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ca.WriteCertificate(dir.file("ca.pem")));
        http.SetCaFile(dir.file("ca.pem"));
        http.SetDumpFolder(dir.file("temp"));
    }

    // Serves `leaf` (signed by `issuer`) and GETs `host`; the reply text, or
    // the error.
    QString fetch(const TestCertificate& leaf, const QString& host = QStringLiteral("127.0.0.1"))
    {
        return fetchWith(http, leaf, host);
    }
    // Takes the client as a parameter so that a test can repeat the same exchange with other trust
    // settings than those of `http`.
    QString fetchWith(TIdHttpControl& control, const TestCertificate& leaf,
                      const QString& host = QStringLiteral("127.0.0.1"))
    {
        // The counter rises once per request, so a certificate and its key share a number and a
        // second request in the same test gets files of its own.
        const QString cert = dir.file(QStringLiteral("leaf%1.pem").arg(++files));
        const QString key = dir.file(QStringLiteral("leaf%1.key").arg(files));
        EXPECT_TRUE(leaf.WriteCertificate(cert) && leaf.WriteKey(key));
        FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpResponse::Make(200, "text/plain", "通过"); });
        server.StartTls(cert, key);
        QString response;
        // THttpError becomes text so that a table row can compare it; another kind of exception
        // would still fail the test.
        try {
            control.HttpGet(QStringLiteral("https://%1:%2/router/rest?session=k").arg(host).arg(server.Port()),
                         QStringLiteral("tls"), response);
        } catch (const THttpError& e) {
            return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
        return response;
    }

    static TestCertificate::Options leafOptions() { return {}; }

    kx::test::TempDir dir;
    TestCertificate ca = TestCertificate::Authority(QStringLiteral("Kaixun Test CA"));
    TestCertificate otherCa = TestCertificate::Authority(QStringLiteral("Other CA"));
    TIdHttpControl http;
    int files = 0;
};

} // namespace

TEST_F(Tls, AGoodCertificateIsAcceptedByAddressAndByName)
{
    const TestCertificate leaf(leafOptions(), &ca);
    EXPECT_EQ(fetch(leaf), QStringLiteral("通过"));
    // The same leaf has to match both as an IP address and as a DNS name, which are checked
    // against separate entries in a certificate.
    EXPECT_EQ(fetch(leaf, QStringLiteral("localhost")), QStringLiteral("通过"));
}

TEST_F(Tls, BadCertificatesAreRefused)
{
    // The validity window runs from two days ago to one day ago, and the next one from tomorrow to
    // the day after.
    TestCertificate::Options expired = leafOptions();
    expired.validFromSeconds = -2 * 86400;
    expired.validToSeconds = -86400;
    TestCertificate::Options notYetValid = leafOptions();
    notYetValid.validFromSeconds = 86400;
    notYetValid.validToSeconds = 2 * 86400;
    TestCertificate::Options otherHost = leafOptions();
    // The common name equals the address being requested, while the listed alternative names do
    // not. The refusal shows that the common name is not used as a fallback.
    otherHost.commonName = QStringLiteral("127.0.0.1");
    otherHost.dnsNames = {QStringLiteral("gw.example.com")};
    otherHost.ipAddresses = {QStringLiteral("127.0.0.2")};

    const struct {
        const char* name;
        TestCertificate::Options options;
        const TestCertificate* issuer;
        QString host;
    } cases[] = {
        {"expired", expired, &ca, "127.0.0.1"},
        {"not yet valid", notYetValid, &ca, "127.0.0.1"},
        {"another host by address", otherHost, &ca, "127.0.0.1"},
        {"another host by name", otherHost, &ca, "localhost"},
        {"self-signed", leafOptions(), nullptr, "127.0.0.1"},
        {"another CA", leafOptions(), &otherCa, "127.0.0.1"},
    };
    // The issuer is null for the self-signed row; the others are signed by the CA they name.
    for (const auto& c : cases) {
        const TestCertificate leaf(c.options, c.issuer);
        EXPECT_TRUE(fetch(leaf, c.host).startsWith(QStringLiteral("refused: "))) << c.name;
    }
}

TEST_F(Tls, WithoutACaFileTheSystemStoreDoesNotTrustTheTestCa)
{
    // A separate client is needed because SetUp has already given `http` the test CA. The leaf
    // itself is a good one, so trust is the only thing that differs from the accepted case.
    TIdHttpControl systemStore;
    systemStore.SetDumpFolder(dir.file("temp"));
    systemStore.SetCaFile(QString());
    const TestCertificate leaf(leafOptions(), &ca);
    EXPECT_TRUE(fetchWith(systemStore, leaf).startsWith(QStringLiteral("refused: ")));
}
