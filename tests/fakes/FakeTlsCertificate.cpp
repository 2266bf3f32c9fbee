/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL and writes them as PEM files. The
 * constructor does the whole job: it creates the key, fills in the certificate, adds the
 * extensions through addExtension and signs last, with the issuer's key or its own. An issuer is
 * read only during construction, for its name, key and identifier. Failed checks throw
 * std::runtime_error, and the smart pointers release what was built so far.
 */
#include "fakes/FakeTlsCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace kx::test {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const QString& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.toUtf8().constData());
    check(ext != nullptr, "extension");
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed in either case, before a failed check
    // throws.
    X509_EXTENSION_free(ext);
    check(added, "add extension");
}

// Certificates made in one process get different serials, starting at 1001, so two from the same
// authority can be told apart. The atomic keeps this true across threads.
long nextSerial()
{
    static std::atomic<long> serial{1000};
    return ++serial;
}

} // namespace

struct TestCertificate::Impl {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    std::unique_ptr<X509, CertDeleter> cert;
};

TestCertificate::TestCertificate(const Options& options, const TestCertificate* issuer) : d(std::make_unique<Impl>())
{
    d->key.reset(EVP_EC_gen("P-256"));
    check(d->key != nullptr, "key");
    d->cert.reset(X509_new());
    X509* cert = d->cert.get();
    check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    check(X509_set_version(cert, 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), nextSerial());
    X509_gmtime_adj(X509_getm_notBefore(cert), options.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), options.validToSeconds);
    check(X509_set_pubkey(cert, d->key.get()) == 1, "public key");

    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(options.commonName.toUtf8().constData()), -1,
                               -1, 0);
    // Without an issuer the certificate takes that role itself, so its subject must be set before
    // it is copied as the issuer name.
    X509* issuerCert = issuer ? issuer->d->cert.get() : cert;
    EVP_PKEY* issuerKey = issuer ? issuer->d->key.get() : d->key.get();
    check(X509_set_issuer_name(cert, X509_get_subject_name(issuerCert)) == 1, "issuer");

    QStringList names;
    for (const QString& dns : options.dnsNames) names << QStringLiteral("DNS:") + dns;
    for (const QString& ip : options.ipAddresses) names << QStringLiteral("IP:") + ip;
    if (options.isCa) {
        addExtension(cert, issuerCert, NID_basic_constraints, QStringLiteral("critical,CA:TRUE"));
        // A self-signed server certificate is its own CA and also signs the
        // TLS handshake.
        addExtension(cert, issuerCert, NID_key_usage,
                     names.isEmpty() ? QStringLiteral("critical,keyCertSign,cRLSign")
                                     : QStringLiteral("critical,digitalSignature,keyCertSign,cRLSign"));
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, QStringLiteral("critical,CA:FALSE"));
        addExtension(cert, issuerCert, NID_ext_key_usage, QStringLiteral("serverAuth"));
    }
    // "hash" is computed from the public key, which must be set by now. "keyid:always" takes the
    // identifier from the issuer, which got its own in this same constructor.
    addExtension(cert, issuerCert, NID_subject_key_identifier, QStringLiteral("hash"));
    if (issuer) addExtension(cert, issuerCert, NID_authority_key_identifier, QStringLiteral("keyid:always"));
    if (!names.isEmpty()) addExtension(cert, issuerCert, NID_subject_alt_name, names.join(u','));

    // Comes last because the signature covers the fields and extensions set above. The result is
    // the signature's length, hence the test for a positive value.
    check(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "sign");
}

// Defined here, where Impl is complete, because unique_ptr must be able to delete it.
TestCertificate::~TestCertificate() = default;
TestCertificate::TestCertificate(TestCertificate&&) noexcept = default;

TestCertificate TestCertificate::Authority(const QString& name)
{
    Options options;
    options.commonName = name;
    options.dnsNames.clear();
    options.ipAddresses.clear();
    options.isCa = true;
    return TestCertificate(options, nullptr);
}

bool TestCertificate::WriteCertificate(const QString& path) const
{
    std::unique_ptr<FILE, FileCloser> f(fopen(path.toLocal8Bit().constData(), "wb"));
    return f && PEM_write_X509(f.get(), d->cert.get()) == 1;
}

bool TestCertificate::WriteKey(const QString& path) const
{
    std::unique_ptr<FILE, FileCloser> f(fopen(path.toLocal8Bit().constData(), "wb"));
    // No cipher or passphrase is given, so the key is written unencrypted.
    return f && PEM_write_PrivateKey(f.get(), d->key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

void WriteSelfSignedCertificate(const QString& certPemFile, const QString& keyPemFile)
{
    TestCertificate::Options options;
    options.commonName = QStringLiteral("127.0.0.1");
    options.validToSeconds = 7L * 24 * 3600;
    options.isCa = true;
    const TestCertificate certificate(options, nullptr);
    // The key goes first; if that fails, the certificate is not written.
    check(certificate.WriteKey(keyPemFile) && certificate.WriteCertificate(certPemFile), "write PEM file");
}

} // namespace kx::test
