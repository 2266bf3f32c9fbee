#pragma once

#include <QString>

namespace kx::test {

// Writes a new self-signed certificate for the addresses a test server uses
// ("127.0.0.1" and "localhost") and its private key, both as PEM files.
// Serve them with FakeHttpServer::StartTls; a client trusts the server by
// taking `certPemFile` as its only CA file. Throws std::runtime_error.
void WriteSelfSignedCertificate(const QString& certPemFile, const QString& keyPemFile);

} // namespace kx::test
