// SOAP answers, requests and service descriptions from outside: reading never
// fails hard, and a request that reads is rebuilt into one that reads the same.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/SoapEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string xml(reinterpret_cast<const char*>(Data), Size);
    std::string result, error, ns, endpoint, op;
    irt::ParseSoapResponse(xml, "DownFileKF", result, error);
    irt::ParseWsdl(xml, "WebService", "WebServiceSoap", ns, endpoint);
    irt::TSoapParams params;
    if (!irt::ParseSoapRequest(xml, op, params) || op.empty()) return 0;
    // Only plain element names are rebuilt.
    auto plain = [](const std::string& name) {
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        return true;
    };
    for (const auto& [name, value] : params)
        if (!plain(name)) return 0;
    if (!plain(op)) return 0;
    std::string again;
    irt::TSoapParams back;
    if (!irt::ParseSoapRequest(irt::BuildSoapRequest("urn:x", op, params), again, back)) std::abort();
    if (again != op || back.size() != params.size()) std::abort();
    return 0;
}
