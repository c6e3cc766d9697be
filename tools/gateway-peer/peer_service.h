#pragma once

// The document services as the peer speaks them: the legacy gateway's operations over
// SOAP 1.1 (sendDocument, sendUnsignDocument, sendDocumentWithAttachment, requestUPO) and the
// UBD operations over SOAP 1.2, each request checked against the contract before it is
// answered with the ministry's statuses.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/gateway-peer/peer_script.h"

namespace qo::peer {

struct PeerRequest {
    std::string contentType;
    std::string soapAction;  // as sent, quotes included
    std::string body;
};

struct PeerReply {
    enum Kind { Answer, Drop };
    Kind kind = Answer;
    int httpStatus = 200;
    std::string contentType;
    std::string body;
};

class GatewayService {
public:
    // `dir` keeps the received documents and the request log; `authSchema` is the
    // authorization-data schema (sig-2008_v2-0.xsd), or empty to skip that validation.
    GatewayService(std::filesystem::path dir, PeerScript& script, std::filesystem::path authSchema);

    PeerReply Handle(const PeerRequest& request);

private:
    struct Document {
        int rejected = 0;  // a final 4xx status given at once, else 0
        size_t polls = 0;
        std::string declaration;  // the declaration's bytes, when readable
        std::string upo;
    };
    struct Outcome;

    Outcome Dispatch(const PeerRequest& request);
    Outcome Send(int op, const std::string& payload, const std::string& attachment);
    Outcome Poll(const std::string& refId);
    int CheckDocument(int op, const std::string& payload, std::string& declaration,
                      std::string& reason) const;
    int CheckAuthData(const std::string& xml, std::string& reason) const;
    std::string NewReference();
    void Log(const std::string& line);

    std::filesystem::path dir_;
    PeerScript& script_;
    std::filesystem::path authSchema_;
    std::mutex mutex_;
    std::map<std::string, Document> documents_;
};

}  // namespace qo::peer
