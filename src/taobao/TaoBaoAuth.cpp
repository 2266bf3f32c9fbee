/*
 * Holds the application's credentials and the seller's session: saves and loads both as XML
 * attributes, accepts a session from a signed callback query, and works out how long it still
 * lasts. Two field tables drive saving, loading and clearing alike, and secret fields pass through
 * ProtectSecret and ReadSecret on the way. The credentials object owns the session, which points
 * back to it for the app key and secret, so these must be filled in before a callback can be
 * accepted. Lifetimes count in seconds from FIssuedAt, which a callback and a refresh both stamp
 * from the session's clock.
 */
#include "taobao/TaoBaoAuth.h"

#include "net/Log.h"
#include "taobao/SecretStore.h"
#include "taobao/TopDateTime.h"
#include "taobao/XmlFile.h"
#include "text/Gbk.h"

#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <pugixml.hpp>

#include <map>
#include <sstream>
#include <stdexcept>

namespace kx::taobao {

namespace {

const QString kModule = QStringLiteral("TaoBaoAPI");
const QString kUnit = QStringLiteral("uTaoBaoAuth");
const QString kId = QStringLiteral("---");

void logFailure(const std::exception& e, const QString& fileName, const char* method)
{
    // Only the file name and the reason: never a value, as values are secrets.
    net::TaoBaoLog(&e, kModule, kUnit, kId, fileName, QString::fromLatin1(method));
}

// Name=value pairs: "&" separated, split at the first "=", pairs without "="
// or empty skipped, values as they stand. The first of a repeated name wins.
std::map<QString, QString> splitPairs(const QString& text)
{
    std::map<QString, QString> pairs;
    for (const QString& pair : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0) continue;
        // Since the first "=" alone splits, Base64 padding survives: "top_parameters=YWI=" gives
        // the value "YWI=".
        pairs.emplace(pair.left(eq), pair.mid(eq + 1));
    }
    return pairs;
}

pugi::xml_node newDocument(pugi::xml_document& doc)
{
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GB2312";
    return doc.append_child("AppSetting");
}

void saveDocument(const pugi::xml_document& doc, const QString& fileName)
{
    std::ostringstream out;
    // pugixml writes UTF-8 here because the attributes were set as UTF-8; the whole text is then
    // converted to GBK, to go with the GB2312 that newDocument declares. Change the declaration
    // and the conversion together, or readers will decode the file wrongly.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const QByteArray bytes = text::toGbk(QString::fromStdString(out.str()));
    // Written whole under a temporary name, then put in place of the old file:
    // a failed save keeps the old file instead of leaving none.
    QSaveFile f(fileName);
    // The checks run left to right with commit() last: after a short write it is not reached, and
    // the QSaveFile destructor discards the temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error("cannot write the file");
}

QString attr(const pugi::xml_node& root, const char* name)
{
    // pugixml gives an empty string for a missing attribute, so a missing text field loads as
    // empty, whereas a missing number raises in readInt64.
    return QString::fromUtf8(root.attribute(name).value());
}

void setAttr(pugi::xml_node& root, const char* name, const QString& value)
{
    // The temporary UTF-8 buffer lives until the end of this statement, which is long enough
    // because pugixml copies the value.
    root.append_attribute(name) = value.toUtf8().constData();
}

void setSecretAttr(pugi::xml_node& root, const char* name, const QString& value)
{
    // An empty secret is written as an empty attribute without asking for protection, so a record
    // with no secrets can be saved even where no per-user key exists.
    if (value.isEmpty()) {
        setAttr(root, name, value);
        return;
    }
    const std::optional<QString> protectedValue = ProtectSecret(value);
    // Raising here ends the save before saveDocument runs, so the plain value is not written and
    // the old file stays in place.
    if (!protectedValue) throw std::runtime_error("cannot protect a secret (no per-user key)");
    setAttr(root, name, *protectedValue);
}

int64_t readInt64(const pugi::xml_node& root, const char* name)
{
    const pugi::xml_attribute a = root.attribute(name);
    bool ok = false;
    const qlonglong v = a ? QString::fromUtf8(a.value()).trimmed().toLongLong(&ok) : 0;
    // ok is false for a missing attribute, for text such as "12x" and for a number beyond 64 bits,
    // so all three raise.
    if (!ok) throw std::runtime_error(std::string("attribute ") + name + " is missing or not a number");
    return v;
}

// A callback value that is a number; anything else keeps the field as it is.
void takeInt64(const std::map<QString, QString>& pairs, const char* key, int64_t& field)
{
    const auto it = pairs.find(QString::fromLatin1(key));
    if (it == pairs.end()) return;
    bool ok = false;
    const qlonglong v = it->second.trimmed().toLongLong(&ok);
    if (ok) field = v;
}

void takeText(const std::map<QString, QString>& pairs, const char* key, QString& field)
{
    const auto it = pairs.find(QString::fromLatin1(key));
    if (it != pairs.end()) field = it->second;
}

// One attribute of a credentials or session file and the field it holds.
// The tables below fix the attribute order for saving and loading alike.
template <class T>
struct XmlField {
    enum Kind { Text, Secret, Number };
    const char* name;
    Kind kind;
    // These are pointers to members, not to data, so one constant table serves every object. The
    // kind tells which of the two is set; the other is null and must not be followed.
    QString T::*text;
    int64_t T::*number;
};

template <class T>
XmlField<T> textField(const char* name, QString T::*field, bool secret = false)
{
    return {name, secret ? XmlField<T>::Secret : XmlField<T>::Text, field, nullptr};
}

template <class T>
XmlField<T> numberField(const char* name, int64_t T::*field)
{
    return {name, XmlField<T>::Number, nullptr, field};
}

// Reads the fields in table order; a malformed number raises after the
// fields before it were taken.
template <class T, size_t N>
void readFields(const pugi::xml_node& root, T& object, const XmlField<T> (&table)[N])
{
    for (const XmlField<T>& f : table) {
        switch (f.kind) {
        case XmlField<T>::Text: object.*f.text = attr(root, f.name); break;
        case XmlField<T>::Secret: object.*f.text = ReadSecret(attr(root, f.name)); break;
        case XmlField<T>::Number: object.*f.number = readInt64(root, f.name); break;
        }
    }
}

template <class T, size_t N>
void writeFields(pugi::xml_node& root, const T& object, const XmlField<T> (&table)[N])
{
    for (const XmlField<T>& f : table) {
        switch (f.kind) {
        case XmlField<T>::Text: setAttr(root, f.name, object.*f.text); break;
        case XmlField<T>::Secret: setSecretAttr(root, f.name, object.*f.text); break;
        case XmlField<T>::Number: setAttr(root, f.name, QString::number(object.*f.number)); break;
        }
    }
}

using SessionField = XmlField<TTaoBaoSession>;
// Each number listed here must be present in a session file, as readInt64 raises on a missing one;
// a number added to the table therefore makes files saved without it fail to load. Clear walks the
// table too, so a field left out is neither cleared, saved nor loaded unless handled by hand, as
// FIssuedAt is.
const SessionField SessionFields[] = {
    textField("Top_Session", &TTaoBaoSession::FSessionKey, true),
    textField("Top_AppKey", &TTaoBaoSession::FAppKey),
    textField("Top_Parameters", &TTaoBaoSession::FParameters, true),
    textField("Top_Sign", &TTaoBaoSession::FSign),
    numberField("Top_Parameters_TS", &TTaoBaoSession::FTS),
    numberField("Top_Parameters_IFrame", &TTaoBaoSession::FIFrame),
    numberField("Top_Parameters_Expires_In", &TTaoBaoSession::FExpiresIn),
    textField("Top_Parameters_Refresh_Token", &TTaoBaoSession::FRefreshTokenValue, true),
    numberField("Top_Parameters_R1_Expires_In", &TTaoBaoSession::FR1ExpiresIn),
    numberField("Top_Parameters_R2_Expires_In", &TTaoBaoSession::FR2ExpiresIn),
    numberField("Top_Parameters_W1_Expires_In", &TTaoBaoSession::FW1ExpiresIn),
    numberField("Top_Parameters_W2_Expires_In", &TTaoBaoSession::FW2ExpiresIn),
    textField("Top_Parameters_Visitor_ID", &TTaoBaoSession::FVisitorId),
    textField("Top_Parameters_Visitor_Nick", &TTaoBaoSession::FVisitorNick),
    numberField("Top_Parameters_Visitor_Role", &TTaoBaoSession::FVisitorRole),
    textField("Top_Parameters_Sub_Visitor_ID", &TTaoBaoSession::FSubVisitorId),
    textField("Top_Parameters_Sub_TaoBao_User_Nick", &TTaoBaoSession::FSubTaoBaoUserNick),
    numberField("Top_Parameters_Re_Expires_In", &TTaoBaoSession::FReExpiresIn),
};

// Every entry needs a text pointer: the credentials' load clears the fields through it without
// looking at the kind, so a number field would mean following a null member pointer.
const XmlField<TTaoBaoAuth> AuthFields[] = {
    textField("AppKey", &TTaoBaoAuth::FAppKey),
    textField("AppSecret", &TTaoBaoAuth::FAppSecret, true),
    textField("APIUrl", &TTaoBaoAuth::FAPIUrl),
    textField("SessionUrl", &TTaoBaoAuth::FSessionUrl),
    textField("CallBackUrl", &TTaoBaoAuth::FCallBackUrl),
    textField("AuthCodeUrl", &TTaoBaoAuth::FAuthCodeUrl),
    textField("StreamUrl", &TTaoBaoAuth::FStreamUrl),
};

} // namespace

QByteArray Md5Digest(const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // OpenSSL can refuse MD5, for instance under a restricted provider; the empty result lets the
    // callback check tell that failure from a real digest.
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &len, EVP_md5(), nullptr) != 1) return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(len));
}

QByteArray CallbackSign(const QString& appKey, const QString& parameters, const QString& session,
                        const QString& appSecret)
{
    // The 16 digest bytes become 24 Base64 characters, and a failed digest becomes an empty array.
    // The order of the four parts is fixed, as a different order gives a different signature.
    return Md5Digest((appKey + parameters + session + appSecret).toUtf8()).toBase64();
}

// ---------------------------------------------------------------- session

TTaoBaoSession::TTaoBaoSession(TTaoBaoAuth* owner) : FOwner(owner) {}

void TTaoBaoSession::Clear()
{
    // The file's table holds every field but IssuedAt, which a clear keeps.
    for (const SessionField& f : SessionFields) {
        // A number of -1 means not known. In FExpiresIn it also makes CanRefresh answer false.
        if (f.kind == SessionField::Number)
            this->*f.number = -1;
        else
            (this->*f.text).clear();
    }
}

QDateTime TTaoBaoSession::Now() const
{
    // The default is local time, to agree with ParseTopDateTime, which reads FIssuedAt back as
    // local time.
    return FClock ? FClock() : QDateTime::currentDateTime();
}

bool TTaoBaoSession::LoadFromXmlFile(const QString& fileName)
{
    // Clearing before anything can fail keeps the previous session's key from outliving a load
    // that finds no file.
    Clear();
    if (!QFileInfo::exists(fileName)) return false; // no session yet: nothing to log
    try {
        const pugi::xml_document doc = LoadXmlFile(fileName);
        const pugi::xml_node root = doc.document_element();
        readFields(root, *this, SessionFields);
        // The text "0" is not a date, so ParseTopDateTime turns it into 1899-12-30, and a session
        // whose file lacks the issue time counts as long expired for a lifetime such as 86400
        // seconds.
        FIssuedAt = root.attribute("Top_Parameters_DateTime") ? attr(root, "Top_Parameters_DateTime")
                                                               : QStringLiteral("0");
        return true;
    } catch (const std::exception& e) {
        logFailure(e, fileName, "TTaoBaoSession.LoadFromXmlFile");
        return false;
    }
}

bool TTaoBaoSession::SaveToXmlFile(const QString& fileName) const
{
    try {
        pugi::xml_document doc;
        pugi::xml_node root = newDocument(doc);
        writeFields(root, *this, SessionFields);
        setAttr(root, "Top_Parameters_DateTime", FIssuedAt);
        saveDocument(doc, fileName);
        return true;
    } catch (const std::exception& e) {
        logFailure(e, fileName, "TTaoBaoSession.SaveToXmlFile");
        return false;
    }
}

bool TTaoBaoSession::ParseFromCallbackQuery(const QString& query)
{
    Clear();
    const auto top = splitPairs(query);
    const auto session = top.find(QStringLiteral("top_session"));
    const auto sign = top.find(QStringLiteral("top_sign"));
    const auto appKey = top.find(QStringLiteral("top_appkey"));
    const auto parameters = top.find(QStringLiteral("top_parameters"));
    if (session == top.end() || sign == top.end() || appKey == top.end() || parameters == top.end()) return false;

    // Without an owner both values stay empty, and the check below then refuses the callback.
    const QString configuredKey = FOwner ? FOwner->FAppKey : QString();
    const QString secret = FOwner ? FOwner->FAppSecret : QString();
    // The signature covers top_parameters as received, still in Base64, so it is computed from the
    // undecoded text.
    const QByteArray expected = CallbackSign(appKey->second, parameters->second, session->second, secret);
    const QByteArray given = sign->second.toUtf8();
    // The sizes must agree first, as CRYPTO_memcmp reads the same number of bytes from both sides.
    // Its running time does not depend on where the bytes differ, so it reveals nothing about the
    // expected value. The empty test keeps a failed digest from matching an empty top_sign.
    const bool signOk = !expected.isEmpty() && expected.size() == given.size()
                        && CRYPTO_memcmp(expected.constData(), given.constData(), size_t(given.size())) == 0;
    // Nothing is stored before every check has passed, so a refused
    // callback leaves the session as cleared above.
    if (configuredKey.isEmpty() || appKey->second != configuredKey || secret.isEmpty() || !signOk) return false;

    // Decoding is strict: a stray character refuses the callback instead of being skipped, and the
    // session is still untouched since the clear.
    const auto decoded = QByteArray::fromBase64Encoding(parameters->second.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    FSessionKey = session->second;
    FParameters = parameters->second;
    FAppKey = appKey->second;
    FSign = sign->second;

    // The decoded text is itself a list of pairs, so the same splitter serves again. For
    // "expires_in=3600&ts=x", FExpiresIn becomes 3600 while FTS keeps the -1 left by Clear.
    const auto p = splitPairs(text::decodeUtf8OrGbk(decoded.decoded));
    takeInt64(p, "ts", FTS);
    takeInt64(p, "iframe", FIFrame);
    // The default goes in before the read, which replaces it just when a proper number is given;
    // without expires_in the session lasts 86400 seconds, one day.
    FExpiresIn = 86400;
    takeInt64(p, "expires_in", FExpiresIn);
    takeText(p, "refresh_token", FRefreshTokenValue);
    takeInt64(p, "r1_expires_in", FR1ExpiresIn);
    takeInt64(p, "r2_expires_in", FR2ExpiresIn);
    takeInt64(p, "w1_expires_in", FW1ExpiresIn);
    takeInt64(p, "w2_expires_in", FW2ExpiresIn);
    takeText(p, "visitor_id", FVisitorId);
    takeText(p, "visitor_nick", FVisitorNick);
    takeInt64(p, "visitor_role", FVisitorRole);
    takeText(p, "sub_visitor_id", FSubVisitorId);
    takeText(p, "sub_taobao_user_nick", FSubTaoBaoUserNick);
    // 2592000 seconds are 30 days of 86400, kept when re_expires_in is absent or not a number.
    FReExpiresIn = 2592000;
    takeInt64(p, "re_expires_in", FReExpiresIn);
    // The issue time is this side's clock at receipt, not the callback's ts, so elapsed time is
    // the difference of two readings of one clock.
    FIssuedAt = FormatTopDateTime(Now());
    return true;
}

QString TTaoBaoSession::RefreshToken() const
{
    // With no separate refresh token, the session key itself is used as one.
    return FRefreshTokenValue.isEmpty() ? FSessionKey : FRefreshTokenValue;
}

int64_t TTaoBaoSession::ElapsedSeconds() const
{
    // An empty or unreadable FIssuedAt parses as 1899-12-30, which gives several billion seconds
    // and so brings ordinary lifetimes down to 0 remaining.
    return ParseTopDateTime(FIssuedAt).secsTo(Now());
}

int64_t TTaoBaoSession::SessionRemainingSeconds() const
{
    // With FExpiresIn 86400 and 80000 seconds elapsed, 6400 remain; at 90000 elapsed the
    // difference is -3600 and the result is 0.
    return std::max<int64_t>(0, FExpiresIn - ElapsedSeconds());
}

int64_t TTaoBaoSession::RefreshRemainingSeconds() const
{
    return std::max<int64_t>(0, FReExpiresIn - ElapsedSeconds());
}

bool TTaoBaoSession::IsExpired() const
{
    return SessionRemainingSeconds() == 0;
}

bool TTaoBaoSession::CanRefresh() const
{
    // An expired session can still be refreshed: what counts is that it once had a positive
    // lifetime and that the refresh period, counted from the same issue time, has not run out.
    return FExpiresIn > 0 && RefreshRemainingSeconds() > 0;
}

bool TTaoBaoSession::ApplyRefresh(const TTaoBaoRefreshResult& result)
{
    // A reply without a session key must not wipe the session still held.
    if (result.TopSession.isEmpty()) return false;
    FSessionKey = result.TopSession;
    FExpiresIn = result.ExpiresIn;
    // The value is copied even when empty, in which case RefreshToken() falls back to the new
    // session key rather than to the old token.
    FRefreshTokenValue = result.RefreshToken;
    FReExpiresIn = result.ReExpiresIn;
    FR1ExpiresIn = result.R1ExpiresIn;
    FR2ExpiresIn = result.R2ExpiresIn;
    FW1ExpiresIn = result.W1ExpiresIn;
    FW2ExpiresIn = result.W2ExpiresIn;
    // The new lifetimes count from now; keeping the old issue time would make the fresh session
    // look partly or wholly used up.
    FIssuedAt = FormatTopDateTime(Now());
    return true;
}

// ---------------------------------------------------------------- credentials

TTaoBaoAuth::TTaoBaoAuth() : FSession(std::make_unique<TTaoBaoSession>(this)) {}

TTaoBaoAuth::~TTaoBaoAuth() = default;

bool TTaoBaoAuth::LoadFromXmlFile(const QString& fileName)
{
    // This clears the credentials alone; the owned session has a file of its own and keeps its
    // state.
    for (const auto& f : AuthFields)
        (this->*f.text).clear();
    // A missing file is a success with empty credentials here, while the session's load returns
    // false for one.
    if (!QFileInfo::exists(fileName)) return true; // not configured yet
    try {
        const pugi::xml_document doc = LoadXmlFile(fileName);
        const pugi::xml_node root = doc.document_element();
        readFields(root, *this, AuthFields);
        return true;
    } catch (const std::exception& e) {
        logFailure(e, fileName, "TTaoBaoAuth.LoadFromXmlFile");
        return false;
    }
}

bool TTaoBaoAuth::SaveToXmlFile(const QString& fileName) const
{
    try {
        pugi::xml_document doc;
        pugi::xml_node root = newDocument(doc);
        writeFields(root, *this, AuthFields);
        saveDocument(doc, fileName);
        return true;
    } catch (const std::exception& e) {
        logFailure(e, fileName, "TTaoBaoAuth.SaveToXmlFile");
        return false;
    }
}

} // namespace kx::taobao
