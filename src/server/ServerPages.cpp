/*
 * Builds two strings: the HTML registration form and the service's WSDL. The WSDL comes from a
 * fixed table of operations. For each one it adds a request element of optional string parameters,
 * a response element with one string "Result", an in and an out message, a port operation, and a
 * document-literal binding whose soapAction is the namespace followed by the name. HtmlEscape
 * protects both outputs wherever outside text enters them.
 */
#include "server/ServerPages.h"

#include <utility>
#include <vector>

#include "online/SoapEnvelope.h"

namespace irt::server {

namespace {

// The operations of the port, each with its text parameters ("type_" goes on the
// wire as "type").
const std::vector<std::pair<const char*, std::vector<const char*>>>& operations() {
    // Built on the first call and shared by every later call; the order here is the order of the
    // operations in the WSDL.
    static const std::vector<std::pair<const char*, std::vector<const char*>>> ops = {
        {"KeyList", {"id"}},
        {"KeyData", {"id", "xh"}},
        {"GetBrand", {"type", "brand"}},
        {"GetBrand1", {"brand"}},
        {"GetModel", {"type", "brand", "model"}},
        {"GetModel1", {"brand", "model"}},
        {"GetDatatByBrandAndModel", {"type", "brand", "model"}},
        {"GetData1AndData2", {"type", "brand", "model"}},
        {"RegUser", {"UserName", "UserPassword"}},
        {"UserLogin", {"UserName", "UserPassword"}},
        {"StudyData", {"trans"}},
        {"GetData1ByRemoteCode", {"remotecode"}},
        {"GetData2ByRemoteCode", {"remotecode"}},
        {"GetData2ByBrandWithModel", {"brand", "model"}},
        {"GetData1ByBrandWithModel", {"brand", "model"}},
        {"GetData1ByBrandWithModelAndType", {"brand", "model", "type"}},
        {"GetIdByBrandWithModel", {"brand", "model"}},
        {"GetRemoteCodeByBrandWithModel", {"brand", "model"}},
        {"DownFileKF", {"user_id", "db_id"}},
        {"GroupReg", {"user_id", "g_id", "groupregtext"}},
    };
    return ops;
}

} // namespace

// Replaces the five characters that are special in HTML text and attribute values; every other
// byte, non-ASCII included, is copied as it is.
std::string HtmlEscape(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

Bytes ToBytes(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

std::string RegistrationPage(const std::string& Message) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Register</title></head><body>\n"
                       "<h1>Register a share account</h1>\n";
    // The message can carry a user name, so it is escaped; an empty message adds no paragraph.
    if (!Message.empty()) page += "<p>" + HtmlEscape(Message) + "</p>\n";
    // The form posts back to the same path with the fields "user" and "pswd"; maxlength only
    // limits what the browser lets one type.
    page += "<form method=\"post\" action=\"/reg.aspx\">\n"
            "<label>User name <input name=\"user\" maxlength=\"31\"></label><br>\n"
            "<label>Password <input name=\"pswd\" type=\"password\" maxlength=\"31\"></label><br>\n"
            "<button type=\"submit\">Register</button>\n</form>\n</body></html>\n";
    return page;
}

std::string WebServiceWsdl(const std::string& Endpoint) {
    std::string ns = DefaultSoapNamespace;
    std::string types, messages, portOps, bindingOps;
    // Four strings grow side by side, each taking one piece per operation. They are joined below
    // in the order types, messages, port type, binding.
    for (const auto& [op, params] : operations()) {
        std::string name = op;
        types += "<s:element name=\"" + name + "\"><s:complexType><s:sequence>";
        for (const char* p : params)
            types += "<s:element minOccurs=\"0\" maxOccurs=\"1\" name=\"" + std::string(p) + "\" type=\"s:string\"/>";
        types += "</s:sequence></s:complexType></s:element>";
        types += "<s:element name=\"" + name + "Response\"><s:complexType><s:sequence><s:element minOccurs=\"0\" "
                 "maxOccurs=\"1\" name=\"" + name + "Result\" type=\"s:string\"/></s:sequence></s:complexType>"
                 "</s:element>";
        messages += "<wsdl:message name=\"" + name + "SoapIn\"><wsdl:part name=\"parameters\" element=\"tns:" + name +
                    "\"/></wsdl:message><wsdl:message name=\"" + name + "SoapOut\"><wsdl:part name=\"parameters\" "
                    "element=\"tns:" + name + "Response\"/></wsdl:message>";
        portOps += "<wsdl:operation name=\"" + name + "\"><wsdl:input message=\"tns:" + name +
                   "SoapIn\"/><wsdl:output message=\"tns:" + name + "SoapOut\"/></wsdl:operation>";
        // soapAction is the namespace and the operation name joined with no separator.
        bindingOps += "<wsdl:operation name=\"" + name + "\"><soap:operation soapAction=\"" + ns + name +
                      "\" style=\"document\"/><wsdl:input><soap:body use=\"literal\"/></wsdl:input><wsdl:output>"
                      "<soap:body use=\"literal\"/></wsdl:output></wsdl:operation>";
    }
    // The endpoint comes from a request header, so it is escaped before it goes into the address
    // attribute; the namespace is a constant and goes in unchanged.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<wsdl:definitions xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
           "xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"" + ns + "\" "
           "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" targetNamespace=\"" + ns + "\">"
           "<wsdl:types><s:schema elementFormDefault=\"qualified\" targetNamespace=\"" + ns + "\">" + types +
           "</s:schema></wsdl:types>" + messages + "<wsdl:portType name=\"WebServiceSoap\">" + portOps +
           "</wsdl:portType><wsdl:binding name=\"WebServiceSoap\" type=\"tns:WebServiceSoap\"><soap:binding "
           "transport=\"http://schemas.xmlsoap.org/soap/http\"/>" + bindingOps +
           "</wsdl:binding><wsdl:service name=\"WebService\"><wsdl:port name=\"WebServiceSoap\" "
           "binding=\"tns:WebServiceSoap\"><soap:address location=\"" + HtmlEscape(Endpoint) +
           "\"/></wsdl:port></wsdl:service></wsdl:definitions>\n";
}

} // namespace irt::server
