#pragma once

#include <QString>

namespace kx::taobao {

// The four platform addresses of one environment. The console writes one set
// into the credentials record.
struct TTaoBaoAddressSet {
    QString APIUrl;      // REST gateway, path "/router/rest"
    QString SessionUrl;  // container, path "/container"; refresh is SessionUrl + "/refresh"
    QString AuthCodeUrl; // desktop authorize page, path "/auth/authorize.htm"
    QString StreamUrl;   // notice stream, path "/stream"
};

// The platform's published hosts, used when the settings name none.
TTaoBaoAddressSet DefaultSandboxAddresses();
TTaoBaoAddressSet DefaultProductionAddresses();

// Reads a set from the INI file `settingsFile` (sections "TaoBaoSandbox" and
// "TaoBaoProduction", keys named like the fields); a missing key keeps the
// default, so an empty or absent file gives the published hosts.
TTaoBaoAddressSet LoadAddressSet(const QString& settingsFile, bool sandbox);

} // namespace kx::taobao
