/*
 * Builds and reads SOAP 1.1 envelopes as pugixml trees, always serialised without indentation.
 * Each builder starts from newEnvelope, which writes the declaration and the soap, xsi and xsd
 * namespaces and returns the Body; the operation element is then appended with a default xmlns.
 * The readers find elements by local name only, so any prefix, or none, is accepted. Missing nodes
 * come back as pugixml null nodes, which lets lookups be chained and checked once at the end.
 */
#include "online/SoapEnvelope.h"

#include <cstring>
#include <pugixml.hpp>
#include <sstream>

namespace irt {

namespace {

constexpr const char* SoapEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";

// Text after the last colon, e.g. "soap:Body" gives "Body"; a name without a colon is returned
// whole.
const char* localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Only element children are compared; a null parent or no match gives a null node.
pugi::xml_node child(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0) return n;
    return {};
}

pugi::xml_node firstElement(pugi::xml_node parent) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element) return n;
    return {};
}

// Null unless the document's first element is an Envelope, with any prefix; otherwise its Body
// child, which may itself be null.
pugi::xml_node body(const pugi::xml_document& doc) {
    pugi::xml_node env = firstElement(doc);
    if (!env || std::strcmp(localName(env.name()), "Envelope") != 0) return {};
    return child(env, "Body");
}

pugi::xml_node newEnvelope(pugi::xml_document& doc) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = SoapEnvNs;
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    return env.append_child("soap:Body");
}

std::string text(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

bool load(pugi::xml_document& doc, const std::string& xml) {
    return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

} // namespace

std::string BuildSoapRequest(const std::string& Namespace, const std::string& Operation, const TSoapParams& Params) {
    pugi::xml_document doc;
    // The operation and its parameters have no prefix, so the xmlns below puts them all in
    // Namespace. For example, "Find" with {"id","7"} gives <Find xmlns="..."><id>7</id></Find>.
    pugi::xml_node op = newEnvelope(doc).append_child(Operation.c_str());
    op.append_attribute("xmlns") = Namespace.c_str();
    for (const auto& [name, value] : Params) op.append_child(name.c_str()).text() = value.c_str();
    return text(doc);
}

bool ParseSoapRequest(const std::string& Xml, std::string& Operation, TSoapParams& Params) {
    // Params is emptied even when parsing then fails; Operation is written only on success.
    Params.clear();
    pugi::xml_document doc;
    if (!load(doc, Xml)) return false;
    pugi::xml_node op = firstElement(body(doc));
    if (!op) return false;
    Operation = localName(op.name());
    for (pugi::xml_node p : op.children())
        if (p.type() == pugi::node_element) Params.emplace_back(localName(p.name()), p.text().get());
    return true;
}

std::string BuildSoapResponse(const std::string& Namespace, const std::string& Operation, const std::string& Result) {
    pugi::xml_document doc;
    pugi::xml_node op = newEnvelope(doc).append_child((Operation + "Response").c_str());
    op.append_attribute("xmlns") = Namespace.c_str();
    op.append_child((Operation + "Result").c_str()).text() = Result.c_str();
    return text(doc);
}

std::string BuildSoapFault(const std::string& Code, const std::string& Text) {
    pugi::xml_document doc;
    pugi::xml_node fault = newEnvelope(doc).append_child("soap:Fault");
    // Code is given without a prefix, e.g. "Server" becomes "soap:Server".
    fault.append_child("faultcode").text() = ("soap:" + Code).c_str();
    fault.append_child("faultstring").text() = Text.c_str();
    return text(doc);
}

bool ParseSoapResponse(const std::string& Xml, const std::string& Operation, std::string& Result, std::string& Error) {
    Result.clear();
    pugi::xml_document doc;
    if (!load(doc, Xml)) {
        Error = "The web service's answer is no XML";
        return false;
    }
    pugi::xml_node b = body(doc);
    // The fault is checked before the result, so a body holding both reports the fault.
    if (pugi::xml_node fault = child(b, "Fault")) {
        Error = child(fault, "faultstring").text().get();
        if (Error.empty()) Error = "The web service reported a fault";
        return false;
    }
    // Either missing level yields a null node. An empty result element still succeeds, with an
    // empty Result.
    pugi::xml_node result = child(child(b, (Operation + "Response").c_str()), (Operation + "Result").c_str());
    if (!result) {
        Error = "The web service's answer holds no result";
        return false;
    }
    Result = result.text().get();
    return true;
}

bool ParseWsdl(const std::string& Xml, const std::string& Service, const std::string& Port, std::string& Namespace,
               std::string& Endpoint) {
    pugi::xml_document doc;
    if (!load(doc, Xml)) return false;
    pugi::xml_node defs = firstElement(doc);
    if (!defs || std::strcmp(localName(defs.name()), "definitions") != 0) return false;
    // Written before the service and port are searched, so it can be set even when the call
    // returns false.
    Namespace = defs.attribute("targetNamespace").value();
    for (pugi::xml_node s : defs.children()) {
        if (std::strcmp(localName(s.name()), "service") != 0 || Service != s.attribute("name").value()) continue;
        for (pugi::xml_node p : s.children()) {
            if (std::strcmp(localName(p.name()), "port") != 0 || Port != p.attribute("name").value()) continue;
            Endpoint = child(p, "address").attribute("location").value();
            // The search ends at the first matching port; an empty namespace or location fails
            // here without trying later ports.
            return !Namespace.empty() && !Endpoint.empty();
        }
    }
    return false;
}

} // namespace irt
