/*
 * Supplies the four platform addresses for sandbox or production: the built-in hosts first, then
 * whatever the INI file overrides.
 */
#include "taobao/TaoBaoAddresses.h"

#include <QSettings>

namespace kx::taobao {

TTaoBaoAddressSet DefaultSandboxAddresses()
{
    return {QStringLiteral("https://gw.api.tbsandbox.com/router/rest"),
            QStringLiteral("https://container.api.tbsandbox.com/container"),
            QStringLiteral("https://open.sandbox.taobao.com/auth/authorize.htm"),
            QStringLiteral("https://stream.api.tbsandbox.com/stream")};
}

TTaoBaoAddressSet DefaultProductionAddresses()
{
    return {QStringLiteral("https://eco.taobao.com/router/rest"),
            QStringLiteral("https://container.open.taobao.com/container"),
            QStringLiteral("https://open.taobao.com/auth/authorize.htm"),
            QStringLiteral("https://stream.api.taobao.com/stream")};
}

TTaoBaoAddressSet LoadAddressSet(const QString& settingsFile, bool sandbox)
{
    // Starting from the complete default set lets each key be overridden alone: with just APIUrl
    // in the section, the other three fields keep their defaults.
    TTaoBaoAddressSet set = sandbox ? DefaultSandboxAddresses() : DefaultProductionAddresses();
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.beginGroup(sandbox ? QStringLiteral("TaoBaoSandbox") : QStringLiteral("TaoBaoProduction"));
    auto read = [&](const char* key, QString& field) {
        const QString v = ini.value(QLatin1String(key)).toString().trimmed();
        // A value that is blank after trimming counts as missing, so an empty "APIUrl=" entry
        // cannot erase the default address.
        if (!v.isEmpty()) field = v;
    };
    read("APIUrl", set.APIUrl);
    read("SessionUrl", set.SessionUrl);
    read("AuthCodeUrl", set.AuthCodeUrl);
    read("StreamUrl", set.StreamUrl);
    return set;
}

} // namespace kx::taobao
