#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "EDeklaracje/error.h"
#include "EDeklaracje/signature_type.h"
#include "EDeklaracje/soap_requests.h"
#include "lib/https_client.h"
#include "platform/string_list.h"

namespace qo::edeklaracje {

// Posts one SOAP body with its headers; a replaceable seam so tests can watch the bytes.
using TSOAPPost = std::function<lib::THTTPPostResult(
    const std::string& URL, const std::string& Body, const std::vector<lib::THTTPHeader>& Headers)>;

// The transport every request uses unless a test installed another: a new HTTPS client from
// the stored connection settings, its extra headers emptied.
lib::THTTPPostResult PostWithHTTPSClient(const std::string& URL, const std::string& Body,
                                         const std::vector<lib::THTTPHeader>& Headers);

class TSendDataEDeklaracje;
using TGetSignedDataEvent = std::function<bool(TSendDataEDeklaracje& Sender,
                                               const std::string& Data, std::string& SignData)>;

// The SOAP client of the document services: the legacy gateway (SOAP 1.1) and the UBD service
// (SOAP 1.2), production or test, chosen by the signature type and GatewayTest. Texts are UTF-8.
class TSendDataEDeklaracje {
public:
    TSendDataEDeklaracje() = default;

    bool GatewayTest() const { return FGatewayTest; }
    void SetGatewayTest(bool Value) { FGatewayTest = Value; }
    const platform::StringList& InputData() const { return FInputData; }
    void SetInputData(const platform::StringList& Value) { FInputData = Value; }
    TSignatureType SignatureType() const { return FSignatureType; }
    void SetSignatureType(TSignatureType Value) { FSignatureType = Value; }
    bool UseCerificate() const { return FUseCerificate; }
    void SetUseCerificate(bool Value) { FUseCerificate = Value; }
    bool UseSynapse() const { return true; }
    void SetUseSynapse(bool Value) { FUseSynapse = Value; }
    TGetSignedDataEvent OnGetSignedData;

    const std::string& StatusOpis() const { return FStatusOpis; }
    std::int32_t Status() const { return FStatus; }
    const std::string& OutputData() const { return FOutputData; }
    const std::string& NrRef() const { return FNrRef; }
    void SetNrRef(std::string_view Value) { FNrRef = Value; }
    // True when the last send may have reached the service but no answer came back (time-out,
    // connection dropped, empty reply): it must not be posted again without a status check.
    bool NoAnswer() const { return FNoAnswer; }

    bool SendDataWithCert(std::string_view Data, std::string_view Attachment);
    bool SendDataWithoutCert(std::string_view Data);
    bool RefreshStatusAndUPO();
    bool SendData(std::string_view AData);
    bool SendInputData();
    // The held error, cleared by reading it.
    IErrorPtr LastError();

    TSOAPPost Post = &PostWithHTTPSClient;

private:
    enum class Operation { Send, Status };
    bool Run(const TSOAPRequest& Request, Operation Kind);
    void Fail(Operation Kind, const std::string& Detail);

    bool FGatewayTest = false;
    platform::StringList FInputData;
    IErrorPtr FLastError;
    std::string FNrRef;
    std::string FOutputData;
    std::int32_t FStatus = 0;
    std::string FStatusOpis;
    bool FUseCerificate = false;
    TSignatureType FSignatureType = stCert_EDEK;
    bool FUseSynapse = true;
    bool FNoAnswer = false;
};

// The texts of the connection errors.
std::string ConnectionErrorText(std::string_view Detail);
inline constexpr const char* ConnectionErrorPlainText = "Wystąpił problem z połączeniem.";

}  // namespace qo::edeklaracje
