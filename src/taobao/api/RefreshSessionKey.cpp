/*
 * Describes the session refresh call and turns its reply into a result or an error. Describe sets
 * the kind that selects the refresh address and switches the system parameters off. ParseResponse
 * branches on "error": without one it copies the new session and lifetimes, otherwise it keeps the
 * description and looks up a Chinese text through RefreshErrorText.
 */
#include "taobao/api/RefreshSessionKey.h"

namespace kx::taobao {

void TTaoBaoAPIItem_RefreshSessionKey::Describe()
{
    Title = QStringLiteral("刷新SessionKey");
    MethodName = kMethodName;
    Kind = kApiKindRefresh;
    AddSession = false;
    AddAppKey = false;
    AddVersion = false;
    AddMethod = false;
    AddTimestamp = false;
    AddFormat = false;
    AddSignMethod = false;
}

bool TTaoBaoAPIItem_RefreshSessionKey::ParseResponse(const JsonValue& value, const QString& replyText,
                                                     std::unique_ptr<TTaoBaoAPIResponse>& response)
{
    (void)replyText;
    auto r = std::make_unique<TTaoBaoAPIResponse_RefreshSessionKey>(this);
    r->Error = value.S("error");
    // Only one side is filled: after an error Result keeps its defaults, and after a success both
    // error texts stay empty.
    if (r->Error.isEmpty()) {
        r->Result.TopSession = value.S("top_session");
        r->Result.ExpiresIn = value.I("expires_in");
        r->Result.RefreshToken = value.S("refresh_token");
        r->Result.ReExpiresIn = value.I("re_expires_in");
        r->Result.W2ExpiresIn = value.I("w2_expires_in");
        r->Result.W1ExpiresIn = value.I("w1_expires_in");
        r->Result.R2ExpiresIn = value.I("r2_expires_in");
        r->Result.R1ExpiresIn = value.I("r1_expires_in");
    } else {
        r->ErrorDescription = value.S("error_description");
        r->ErrorText = RefreshErrorText(r->Error);
    }
    response = std::move(r);
    // True even when the platform reported an error, so callers must check HasError() before using
    // Result.
    return true;
}

QString RefreshErrorText(const QString& code)
{
    struct Entry {
        int code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {400, "入参为空"},
        {401, "appkey为空"},
        {402, "refresh Token为空"},
        {403, "sessionKey为空"},
        {404, "appkey为空"},
        {405, "sign为空"},
        {406, "应用为空"},
        {407, "refreshToken无效"},
        {408, "应用状态不正确"},
        {409, "调用次数超过限制（每天每个sessionKey最多60次）"},
        {410, "用户信息错误"},
        {411, "授权被取消"},
        {412, "无需授权"},
        {413, "在线订购类应用无需延时"},
        {414, "授权不存在"},
        {415, "解析sessionKey失败"},
        {416, "sessionKey无效"},
        {417, "sessionKey错误"},
        {418, "不支持老sessionKey调用"},
        {470, "系统错误"},
        {471, "系统签名错误"},
        {472, "缓存错误"},
        {473, "出参错误"},
        {474, "创建json错误"},
        {475, "授权错误"},
        {476, "系统繁忙"},
    };
    bool ok = false;
    // Codes arrive as text: " 407 " is trimmed to 407 and found in the table. A word or an empty
    // string fails the conversion and yields an empty text, as does an unlisted number such as
    // 450.
    const int n = code.trimmed().toInt(&ok);
    if (!ok) return QString();
    for (const Entry& e : kTexts)
        if (e.code == n) return QString::fromUtf8(e.text);
    return QString();
}

} // namespace kx::taobao
