#pragma once

#include <string>
#include <vector>

#include "EDeklaracje/error.h"
#include "EDeklaracje/signature_type.h"

namespace qo::platform {
class StringList;
}

namespace qo::edeklaracje {

class TSignDataEDeklaracje;
class TXMLDataList;

// One sign function per signature type. It takes the declaration's bytes, the attachment file
// names (an entry holding "=" names the file before it), the type, the certificate signer (null
// when no certificate type is pending) and the authorization fields (name=value lines), empties
// both outputs and fills them; a failure that used the signer leaves its reason in the signer's
// last error.
using TSignFunction = bool (*)(const std::string& Data,
                               const std::vector<std::string>& AttachmentFileNames,
                               TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                               const platform::StringList* SigData, std::string& SignedAttachment,
                               std::string& SignedData);

// Indexed by TSignatureType; an empty slot makes SignData fail.
extern const TSignFunction SignFunctionTable[SignatureTypeCount];

// The certificate signer as the outbox uses it: created over the default stores for one SignAll,
// the certificate chosen in the choice window, its last error read after a sign function. While
// a slot is empty, a document of a certificate type cannot be signed.
struct TCertificateSigning {
    TSignDataEDeklaracje* (*CreateSigner)();
    void (*FreeSigner)(TSignDataEDeklaracje* Signer);
    // Shows the choice (authorization-data page hidden) over the signer; on OK stores the chosen
    // index, subject and issuer in the list and returns true.
    bool (*ChooseCertificate)(TSignDataEDeklaracje& Signer, TXMLDataList& List);
    IErrorPtr (*LastError)(TSignDataEDeklaracje& Signer);
};

extern const TCertificateSigning CertificateSigning;

}  // namespace qo::edeklaracje
