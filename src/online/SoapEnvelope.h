#pragma once
// SOAP 1.1 document-style messages of the code-database web service, and its
// service description: built and read with pugixml. The server program uses the
// same unit for its side.

#include <string>
#include <utility>
#include <vector>

namespace irt {

using TSoapParams = std::vector<std::pair<std::string, std::string>>;

// The namespace an .asmx service has unless its description says otherwise.
inline constexpr const char* DefaultSoapNamespace = "http://tempuri.org/";

std::string BuildSoapRequest(const std::string& Namespace, const std::string& Operation, const TSoapParams& Params);
// The operation (local name of the body's first element) and its parameters.
bool ParseSoapRequest(const std::string& Xml, std::string& Operation, TSoapParams& Params);

std::string BuildSoapResponse(const std::string& Namespace, const std::string& Operation, const std::string& Result);
std::string BuildSoapFault(const std::string& Code, const std::string& Text);

// The text of Operation + "Result" in a response; a fault gives false with its
// faultstring as the error, and so does a reply that is no such response.
bool ParseSoapResponse(const std::string& Xml, const std::string& Operation, std::string& Result, std::string& Error);

// From a service description: the target namespace and the address of the port
// named Port of the service named Service. False when either is missing.
bool ParseWsdl(const std::string& Xml, const std::string& Service, const std::string& Port, std::string& Namespace,
               std::string& Endpoint);

} // namespace irt
