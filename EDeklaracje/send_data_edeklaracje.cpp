/*
 * Sends documents and status queries as SOAP requests and turns the replies into a status, a
 * reference number and a held error. The public calls build a request and hand it to Run, which
 * finds the address, posts through the replaceable Post function and reads the reply; failures go
 * through Fail. After a failed send, NoAnswer tells whether the request may have arrived, so it
 * has to be looked at before the same document is posted again.
 */
#include "EDeklaracje/send_data_edeklaracje.h"

#include <exception>

#include "EDeklaracje/service_settings.h"
#include "EDeklaracje/soap_reply.h"
#include "lib/internet_settings.h"

namespace qo::edeklaracje {

namespace {

// Failures that happen before a byte of the request left: nothing can have been filed.
bool FailedBeforeSending(const std::string& error) {
    // Matched as case-sensitive parts of the error text. An error with none of these parts counts
    // as possibly sent, which is the careful side: a wrong entry here could lead to a second
    // filing.
    static const char* const causes[] = {"Could not resolve",
                                         "Couldn't resolve",
                                         "Failed to connect",
                                         "Couldn't connect",
                                         "Connection refused",
                                         "z certyfikatem",
                                         "Nieobsługiwany adres",
                                         "Nie można utworzyć połączenia",
                                         "SSL_connect",
                                         "SSL certificate",
                                         "HTTP/1."};
    for (const char* cause : causes)
        if (error.find(cause) != std::string::npos) return true;
    return false;
}

std::string StripLeading(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass the test below as blanks.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x21) {
            ++i;
        } else if (c == 0xC2 && i + 1 < line.size() &&
                   static_cast<unsigned char>(line[i + 1]) == 0xA0) {
            i += 2;
        } else {
            break;
        }
    }
    return line.substr(i);
}

std::string NoBreakSpacesToBlanks(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            out += ' ';
            // Steps over the second byte of the pair, which would otherwise be copied alone and
            // break the UTF-8 text.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string ConnectionErrorText(std::string_view Detail) {
    return "Wystąpił problem połączeniem: \"" + std::string(Detail) + "\"";
}

lib::THTTPPostResult PostWithHTTPSClient(const std::string& URL, const std::string& Body,
                                         const std::vector<lib::THTTPHeader>& Headers) {
    const std::unique_ptr<lib::TMainElHTTPSClient> client =
        lib::CreateHTTPSClientFromText(lib::ReadStoredInternetSettings(), true);
    client->RequestHeaders().clear();
    return client->PostRaw(URL, Body, Headers);
}

bool TSendDataEDeklaracje::SendDataWithCert(std::string_view Data, std::string_view Attachment) {
    return Run(SendWithCertRequest(FSignatureType, Data, Attachment), Operation::Send);
}

bool TSendDataEDeklaracje::SendDataWithoutCert(std::string_view Data) {
    return Run(SendWithoutCertRequest(FSignatureType, Data), Operation::Send);
}

bool TSendDataEDeklaracje::RefreshStatusAndUPO() {
    return Run(StatusRequest(FSignatureType, FNrRef), Operation::Status);
}

// Sends what the signing callback returns when certificates are in use and a callback is set,
// otherwise the data as given. A callback that fails or returns nothing gives false with nothing
// posted and no error stored.
bool TSendDataEDeklaracje::SendData(std::string_view AData) {
    const std::string data(AData);
    if (FUseCerificate && OnGetSignedData) {
        std::string signedData;
        if (!OnGetSignedData(*this, data, signedData) || signedData.empty()) return false;
        return SendDataWithCert(signedData, "");
    }
    return SendDataWithoutCert(data);
}

// Joins the lines without a separator once their indentation is gone: "<a>" and "  <b>" become
// "<a><b>". Blanks at the end of a line stay.
bool TSendDataEDeklaracje::SendInputData() {
    std::string joined;
    for (int i = 0; i < FInputData.Count(); ++i) joined += StripLeading(FInputData[i]);
    return SendData(NoBreakSpacesToBlanks(std::move(joined)));
}

IErrorPtr TSendDataEDeklaracje::LastError() {
    IErrorPtr error = std::move(FLastError);
    FLastError.reset();
    return error;
}

// A failed send must not leave an older number that could pass for this document's, while a failed
// query keeps the number so that it can be asked again.
void TSendDataEDeklaracje::Fail(Operation Kind, const std::string& Detail) {
    if (Kind == Operation::Send) {
        FStatus = 0;
        FNrRef.clear();
    }
    FLastError = Detail.empty()
                     ? TError::Create(ErrorConnection, ConnectionErrorPlainText)
                     : TError::Create(ErrorConnectionDetail, ConnectionErrorText(Detail));
}

bool TSendDataEDeklaracje::Run(const TSOAPRequest& Request, Operation Kind) {
    // A status query leaves the flag of the last send as it was.
    if (Kind == Operation::Send) FNoAnswer = false;
    const std::string url = ServiceURL(Request.UBD, FGatewayTest);
    if (url.empty()) {
        Fail(Kind, std::string("Nie ustawiono adresu usługi UBD (wartość ") +
                       (FGatewayTest ? "HostUBDTest" : "HostUBD") + " w kluczu " + ServicesKey +
                       ").");
        return false;
    }

    lib::THTTPPostResult reply;
    try {
        reply = Post(url, NormalizeSOAPBody(Request.Envelope), SOAPHeaders(Request.Action));
    } catch (const std::exception& e) {
        // From here on an exception and an error text returned by the transport are handled alike.
        reply.error = e.what();
    }

    if (reply.body.empty() || !reply.error.empty()) {
        // Without an error text, an HTTP status shows that the server was reached: status 200 with
        // an empty body sets the flag, status 0 does not.
        if (Kind == Operation::Send)
            FNoAnswer = reply.error.empty() ? reply.status != 0 : !FailedBeforeSending(reply.error);
        Fail(Kind, reply.error);
        return false;
    }
    // Stored before the reply is checked, so OutputData also holds a reply that is rejected below.
    if (Kind == Operation::Status) FOutputData = reply.body;

    const TSOAPReply read = ReadSOAPReply(reply.body, Request.UBD);
    // A Fault, an error page or a proxy's page is no answer of the service: reporting it as a
    // success would file the same declaration again.
    if (reply.status >= 400 || !read.Status) {
        Fail(Kind, reply.body);
        return false;
    }
    FStatus = *read.Status;
    if (FStatus == 0) {
        Fail(Kind, "nieznany");
        return false;
    }
    FStatusOpis = read.StatusOpis;
    // A status query keeps the number it asked about, even if the reply carries one.
    if (Kind == Operation::Send && read.RefId) FNrRef = *read.RefId;
    // An error still held from an earlier call also gives false, so callers fetch it with
    // LastError before the next request.
    return FLastError == nullptr;
}

}  // namespace qo::edeklaracje
