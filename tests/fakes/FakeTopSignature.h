#pragma once

// The platform's request-signing rule, written independently of the
// program's client so the fake can judge the client's requests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kx::test {

struct FakeTopParameter {
    QString Name;
    QString Value;
};

// Splits a query ("a=1&b=%E4%B8%AD") into decoded pairs, in order. "%XX" is
// one byte and "+" a blank, as a web server reads a query; the bytes must be
// UTF-8. False, with the reason, on a bad escape or invalid UTF-8.
bool DecodeTopQuery(const QByteArray& query, std::vector<FakeTopParameter>& parameters, QString* reason);

// The signed text: every pair but "sign", plus each of `emptyNames` the
// pairs lack (the sender leaves an empty value out of the query but signs
// its name), sorted by the names' bytes, each written as name then value,
// as UTF-8.
QByteArray TopSignText(const std::vector<FakeTopParameter>& parameters, const QStringList& emptyNames = {});

enum class FakeTopSignRule {
    SecretAround, // REST and stream calls: MD5(secret + text + secret)
    SecretAfter,  // session refresh: MD5(text + secret)
};

// 32 upper-case hexadecimal digits.
QByteArray TopSign(FakeTopSignRule rule, const QString& secret, const QByteArray& signText);

} // namespace kx::test
