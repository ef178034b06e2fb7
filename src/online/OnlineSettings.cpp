/*
 * Builds requests with the shared time-out and with the proxy read from config.ini on each call,
 * and gives the share service addresses below WebServerURL.
 */
#include "online/OnlineSettings.h"

#include "codedata/ConfigIni.h"
#include "codedata/ProgramGlobals.h"

namespace irt {

std::atomic<int32_t> RequestTimeoutMs{30000};

std::string ShareServiceAUrl() { return WebServerURL + "/sharesvr/newKVTServer.dll/"; }
std::string ShareServiceBUrl() { return WebServerURL + "/teleShare/otherShare.dll/"; }

THttpProxy ProxyFromSettings() {
    IniDocument doc = ConfigIni().Load();
    THttpProxy proxy;
    // A direct connection returns an empty Host, which tells the client to use no proxy, not even
    // one from the environment.
    if (doc.ReadBool(CfgDirect.Section, CfgDirect.Key, CfgDirect.Default)) return proxy;
    proxy.Host = doc.ReadString(CfgProxyServer.Section, CfgProxyServer.Key, CfgProxyServer.Default);
    proxy.Port = doc.ReadInteger(CfgProxyPort.Section, CfgProxyPort.Key, CfgProxyPort.Default);
    return proxy;
}

THttpRequest MakeRequest(std::string Url, THttpProxy Proxy) {
    THttpRequest r;
    r.Url = std::move(Url);
    r.Proxy = std::move(Proxy);
    // Loaded at each call, so a lowered value reaches only the requests built afterwards.
    r.ConnectTimeoutMs = RequestTimeoutMs.load();
    r.StallTimeoutMs = RequestTimeoutMs.load();
    return r;
}

THttpRequest MakeRequest(std::string Url) { return MakeRequest(std::move(Url), ProxyFromSettings()); }

} // namespace irt
