#pragma once
// The texts the server sends as pages: the registration form and the web
// service's description.

#include <string>

#include "platform/ByteIO.h"

namespace irt::server {

// The form, with a message above it (escaped) when not empty.
std::string RegistrationPage(const std::string& Message);
// The WSDL of service "WebService", port "WebServiceSoap", at Endpoint.
std::string WebServiceWsdl(const std::string& Endpoint);
std::string HtmlEscape(const std::string& Text);
Bytes ToBytes(const std::string& Text);

} // namespace irt::server
