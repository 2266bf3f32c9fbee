#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace kx::test {

// A key pair and certificate made with OpenSSL for the TLS tests.
class TestCertificate {
public:
    struct Options {
        QString commonName = QStringLiteral("localhost");
        QStringList dnsNames = {QStringLiteral("localhost")};
        QStringList ipAddresses = {QStringLiteral("127.0.0.1")};
        long validFromSeconds = -3600; // relative to now
        long validToSeconds = 86400;
        bool isCa = false;
    };

    // Signed by `issuer`, or by its own key when `issuer` is null.
    TestCertificate(const Options& options, const TestCertificate* issuer);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;
    TestCertificate(TestCertificate&&) noexcept;

    static TestCertificate Authority(const QString& name);

    // PEM files; false when a file cannot be written.
    bool WriteCertificate(const QString& path) const;
    bool WriteKey(const QString& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a new self-signed certificate for the addresses a test server uses
// ("127.0.0.1" and "localhost") and its private key, both as PEM files.
// Serve them with FakeHttpServer::StartTls; a client trusts the server by
// taking `certPemFile` as its only CA file. Throws std::runtime_error.
void WriteSelfSignedCertificate(const QString& certPemFile, const QString& keyPemFile);

} // namespace kx::test
