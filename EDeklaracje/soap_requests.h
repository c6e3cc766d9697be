#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "EDeklaracje/signature_type.h"
#include "lib/https_client.h"

namespace qo::edeklaracje {

// One request to a document service: the envelope and its SOAPAction, before the transport
// normalises the line breaks.
struct TSOAPRequest {
    bool UBD = false;  // which service kind receives it
    std::string Action;
    std::string Envelope;
};

// Requests of SendDataWithCert, SendDataWithoutCert and RefreshStatusAndUPO for a signature
// type. Data and Attachment are raw bytes (sent as Base64 lines); the reference number is
// XML-escaped.
TSOAPRequest SendWithCertRequest(TSignatureType Type, std::string_view Data,
                                 std::string_view Attachment);
TSOAPRequest SendWithoutCertRequest(TSignatureType Type, std::string_view Data);
TSOAPRequest StatusRequest(TSignatureType Type, std::string_view NrRef);

// The bytes the transport sends: every line break made CR LF, with one after the last line.
std::string NormalizeSOAPBody(std::string_view Body);
// SOAPAction ("urn:" + action in double quotes) and the content type.
std::vector<lib::THTTPHeader> SOAPHeaders(std::string_view Action);

}  // namespace qo::edeklaracje
