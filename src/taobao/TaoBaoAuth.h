#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx::taobao {

class TTaoBaoAuth;

// What a successful "taobao.refresh.sessionkey" call returns.
struct TTaoBaoRefreshResult {
    QString TopSession;   // "top_session"
    int64_t ExpiresIn = -1;   // "expires_in"
    QString RefreshToken;     // "refresh_token"
    int64_t ReExpiresIn = -1; // "re_expires_in"
    int64_t R1ExpiresIn = -1;
    int64_t R2ExpiresIn = -1;
    int64_t W1ExpiresIn = -1;
    int64_t W2ExpiresIn = -1;
};

// The seller's session, stored in "Session.xml".
class TTaoBaoSession {
public:
    using Clock = std::function<QDateTime()>;

    explicit TTaoBaoSession(TTaoBaoAuth* owner);

    // Every text empty except IssuedAt, every 64-bit field -1.
    void Clear();
    bool LoadFromXmlFile(const QString& fileName);
    bool SaveToXmlFile(const QString& fileName) const;
    // `query`: the callback address's query part without "?".
    bool ParseFromCallbackQuery(const QString& query);

    QString SessionKey() const { return FSessionKey; }
    QString RefreshToken() const;
    int64_t SessionRemainingSeconds() const;
    int64_t RefreshRemainingSeconds() const;
    bool IsExpired() const;
    bool CanRefresh() const;
    // Folds in a refresh; false (and nothing changed) when it brought no session key.
    bool ApplyRefresh(const TTaoBaoRefreshResult& result);

    // The current time; tests set a fixed clock.
    void SetClock(Clock clock) { FClock = std::move(clock); }
    TTaoBaoAuth* Owner() const { return FOwner; }

    QString FSessionKey;
    QString FAppKey;
    QString FParameters;
    QString FSign;
    int64_t FTS = -1;
    int64_t FIFrame = -1;
    int64_t FExpiresIn = -1;
    QString FRefreshTokenValue;
    int64_t FR1ExpiresIn = -1;
    int64_t FR2ExpiresIn = -1;
    int64_t FW1ExpiresIn = -1;
    int64_t FW2ExpiresIn = -1;
    QString FVisitorId;
    QString FVisitorNick;
    int64_t FVisitorRole = -1;
    QString FSubVisitorId;
    QString FSubTaoBaoUserNick;
    int64_t FReExpiresIn = -1;
    QString FIssuedAt;

private:
    int64_t ElapsedSeconds() const;
    QDateTime Now() const;

    TTaoBaoAuth* FOwner;
    Clock FClock;
};

// The application's credentials, stored in "AppSetting.xml"; owns the session.
class TTaoBaoAuth {
public:
    TTaoBaoAuth();
    virtual ~TTaoBaoAuth();
    TTaoBaoAuth(const TTaoBaoAuth&) = delete;
    TTaoBaoAuth& operator=(const TTaoBaoAuth&) = delete;

    bool LoadFromXmlFile(const QString& fileName);
    bool SaveToXmlFile(const QString& fileName) const;

    TTaoBaoSession& Session() { return *FSession; }
    const TTaoBaoSession& Session() const { return *FSession; }

    QString FAppSecret;
    QString FAppKey;
    QString FAPIUrl;
    QString FSessionUrl;
    QString FCallBackUrl;
    QString FAuthCodeUrl;
    QString FStreamUrl;

private:
    std::unique_ptr<TTaoBaoSession> FSession;
};

// The MD5 digest of `data` (16 bytes); empty when the digest is unavailable.
// Both the callback check and the request signature are built on it.
QByteArray Md5Digest(const QByteArray& data);

// The container callback's signature: Base64 of MD5 over appkey + parameters
// + session + secret (UTF-8 bytes).
QByteArray CallbackSign(const QString& appKey, const QString& parameters, const QString& session,
                        const QString& appSecret);

} // namespace kx::taobao
