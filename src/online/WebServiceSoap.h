#pragma once
// The code-database web service's SOAP port "WebServiceSoap". Of its operations the
// program calls only DownFileKF, which clears the download of one shared file.

#include <atomic>
#include <string>

#include "online/SoapEnvelope.h"

namespace irt {

class WebServiceSoap {
public:
    WebServiceSoap(std::string Endpoint, std::string Namespace)
        : endpoint_(std::move(Endpoint)), namespace_(std::move(Namespace)) {}

    const std::string& Endpoint() const { return endpoint_; }
    const std::string& Namespace() const { return namespace_; }

    // Any operation; the SOAP action is the namespace followed by the operation.
    bool Call(const std::string& Operation, const TSoapParams& Params, std::string& Result, std::string& Error,
              const std::atomic<bool>* Cancel = nullptr) const;
    bool DownFileKF(const std::string& UserId, const std::string& DbId, std::string& Result, std::string& Error,
                    const std::atomic<bool>* Cancel = nullptr) const;

private:
    std::string endpoint_;
    std::string namespace_;
};

// The port: from the service description (Address + "?wsdl", service "WebService",
// port "WebServiceSoap") when UseWsdl, else Address itself with the default
// namespace. An empty Address means WebServiceURL. False with the error when the
// description cannot be had.
bool GetWebServiceSoap(bool UseWsdl, std::string Address, WebServiceSoap& Out, std::string& Error,
                       const std::atomic<bool>* Cancel = nullptr);

// The exact form of a clearance: the result equals "ok" (trailing white space
// allowed), so that a refusal which merely holds the letters does not clear.
bool IsClearance(const std::string& Result);

} // namespace irt
