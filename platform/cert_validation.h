#pragma once

#include <cstdint>
#include <ctime>

#include <openssl/x509.h>

namespace qo::platform {

// The outcome of checking a certificate against the stores, in the signature pack's terms.
enum class CertValidity { Valid, SelfSigned, Invalid, StorageError, ChainUnvalidated };

// Reason bits, in the order the certificate list names them.
enum CertValidityReason : std::uint16_t {
    vrBadData = 1 << 0,
    vrRevoked = 1 << 1,
    vrNotYetValid = 1 << 2,
    vrExpired = 1 << 3,
    vrInvalidSignature = 1 << 4,
    vrUnknownCA = 1 << 5,
    vrCAUnauthorized = 1 << 6,
    vrCRLNotVerified = 1 << 7,
    vrOCSPNotVerified = 1 << 8,
    vrIdentityMismatch = 1 << 9,
    vrNoKeyUsage = 1 << 10,
    vrBlocked = 1 << 11,
};

struct CertValidation {
    CertValidity result = CertValidity::Valid;
    std::uint16_t reasons = 0;
};

// Builds the chain from the Root folders (and the system's CA bundle when configured) as trust
// anchors and the CA folders as intermediates, as of `now`; a certificate in a Disallowed folder
// is blocked. Revocation is not checked.
CertValidation ValidateCertificate(X509* cert, std::time_t now);

}  // namespace qo::platform
