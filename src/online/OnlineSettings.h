#pragma once
// What every online request shares: the service addresses below WebServerURL, the
// proxy the settings ask for, and the time-outs.

#include <atomic>
#include <cstdint>
#include <string>

#include "online/HttpClient.h"

namespace irt {

// WebServerURL + the folder of each share service, ending in "/".
std::string ShareServiceAUrl();
std::string ShareServiceBUrl();

// The proxy of config.ini: none when [Config] "direct" is set or "proxySvr" is
// empty, else "proxySvr" at "proxtPort".
THttpProxy ProxyFromSettings();

// Time-out of every request, for connecting and for waiting on the next byte;
// tests lower it.
extern std::atomic<int32_t> RequestTimeoutMs;

// A request to Url with the time-outs above and the given proxy.
THttpRequest MakeRequest(std::string Url, THttpProxy Proxy);
// The same with the proxy of the settings.
THttpRequest MakeRequest(std::string Url);

} // namespace irt
