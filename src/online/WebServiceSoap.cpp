/*
 * Sends SOAP calls to the code-database web service. GetWebServiceSoap finds the port in one of
 * two ways: it takes the address as given with the default namespace, or it reads the service
 * description to get the endpoint and namespace. Call then posts an envelope built from the
 * namespace, operation and parameters, and reads the answer into Result or Error. DownFileKF and
 * IsClearance are thin wrappers over these.
 */
#include "online/WebServiceSoap.h"

#include "codedata/ProgramGlobals.h"
#include "online/OnlineSettings.h"
#include "online/TextRules.h"

namespace irt {

bool WebServiceSoap::Call(const std::string& Operation, const TSoapParams& Params, std::string& Result,
                          std::string& Error, const std::atomic<bool>* Cancel) const {
    THttpRequest request = MakeRequest(endpoint_);
    request.Cancel = Cancel;
    request.Post = true;
    std::string xml = BuildSoapRequest(namespace_, Operation, Params);
    request.Body.assign(xml.begin(), xml.end());
    // The SOAP action is the namespace and the operation joined with no separator, and it is
    // wrapped in double quotes.
    request.Headers = {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + namespace_ + Operation + "\""};
    THttpReply reply = HttpRequest(request);
    // A fault comes with status 500 and is read like any answer.
    if (!reply.Ok && reply.Status != 500) {
        Error = reply.Error;
        return false;
    }
    // ParseSoapResponse decides between a result and a fault, so a status-500 fault lands in Error
    // from here.
    return ParseSoapResponse(reply.Text(), Operation, Result, Error);
}

bool WebServiceSoap::DownFileKF(const std::string& UserId, const std::string& DbId, std::string& Result,
                                std::string& Error, const std::atomic<bool>* Cancel) const {
    return Call("DownFileKF", {{"user_id", UserId}, {"db_id", DbId}}, Result, Error, Cancel);
}

bool GetWebServiceSoap(bool UseWsdl, std::string Address, WebServiceSoap& Out, std::string& Error,
                       const std::atomic<bool>* Cancel) {
    // An empty Address falls back to the global WebServiceURL, and it is an error only when that
    // is empty as well.
    if (Address.empty()) Address = WebServiceURL;
    if (Address.empty()) {
        Error = "No web service address is set";
        return false;
    }
    if (!UseWsdl) {
        Out = WebServiceSoap(Address, DefaultSoapNamespace);
        return true;
    }
    THttpRequest request = MakeRequest(Address + "?wsdl");
    request.Cancel = Cancel;
    // The description is capped at 1 MiB.
    request.MaxReplyBytes = size_t(1) << 20;
    THttpReply reply = HttpRequest(request);
    if (!reply.Ok) {
        Error = reply.Error;
        return false;
    }
    std::string ns, endpoint;
    // The endpoint named in the description replaces Address from here on, so the port may live at
    // another address than the one asked.
    if (!ParseWsdl(reply.Text(), "WebService", "WebServiceSoap", ns, endpoint)) {
        Error = "The web service's description names no port WebServiceSoap";
        return false;
    }
    Out = WebServiceSoap(endpoint, ns);
    return true;
}

// The check is delegated to IsExactOk.
bool IsClearance(const std::string& Result) { return IsExactOk(Result); }

} // namespace irt
