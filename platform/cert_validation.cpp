#include "platform/cert_validation.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "platform/cert_store.h"

namespace qo::platform {

namespace {

constexpr CertStoreAccess kAccesses[] = {CertStoreAccess::CurrentUser,
                                         CertStoreAccess::LocalMachine};

struct Collected {
    std::uint16_t reasons = 0;
    bool chainBroken = false;
    bool invalid = false;
};

void Record(Collected& c, int error) {
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            c.reasons |= vrExpired;
            c.invalid = true;
            break;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            c.reasons |= vrNotYetValid;
            c.invalid = true;
            break;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            c.reasons |= vrUnknownCA;
            c.chainBroken = true;
            break;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
            c.reasons |= vrInvalidSignature;
            c.invalid = true;
            break;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
            c.reasons |= vrCAUnauthorized;
            c.invalid = true;
            break;
        case X509_V_ERR_CERT_REVOKED:
            c.reasons |= vrRevoked;
            c.invalid = true;
            break;
        case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
            c.reasons |= vrNoKeyUsage;
            c.invalid = true;
            break;
        default:
            c.reasons |= vrBadData;
            c.invalid = true;
            break;
    }
}

int CollectError(int ok, X509_STORE_CTX* ctx) {
    if (!ok)
        Record(*static_cast<Collected*>(X509_STORE_CTX_get_app_data(ctx)),
               X509_STORE_CTX_get_error(ctx));
    return 1;  // go on, so that every reason is seen
}

bool Disallowed(X509* cert) {
    for (CertStoreAccess a : kAccesses)
        if (StoreHasCertificate(a, "Disallowed", cert)) return true;
    return false;
}

}  // namespace

CertValidation ValidateCertificate(X509* cert, std::time_t now) {
    X509StorePtr anchors(X509_STORE_new());
    if (CertStoreSettings().systemAnchors) X509_STORE_set_default_paths(anchors.get());
    X509StackPtr intermediates(sk_X509_new_null());
    for (CertStoreAccess a : kAccesses) {
        for (X509Ptr& c : ReadStoreCertificates(a, "Root"))
            X509_STORE_add_cert(anchors.get(), c.get());
        for (X509Ptr& c : ReadStoreCertificates(a, "CA"))
            sk_X509_push(intermediates.get(), c.release());
    }
    ERR_clear_error();

    CertValidation out;
    X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    Collected collected;
    if (!ctx || !X509_STORE_CTX_init(ctx.get(), anchors.get(), cert, intermediates.get())) {
        ERR_clear_error();
        out.result = CertValidity::StorageError;
        return out;
    }
    X509_STORE_CTX_set_app_data(ctx.get(), &collected);
    X509_STORE_CTX_set_verify_cb(ctx.get(), CollectError);
    X509_STORE_CTX_set_time(ctx.get(), 0, now);
    X509_verify_cert(ctx.get());
    ERR_clear_error();

    // Named and signed by itself, whatever its key usage says.
    const bool selfSigned =
        X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0 &&
        X509_verify(cert, X509_get0_pubkey(cert)) == 1;
    ERR_clear_error();
    if (selfSigned) collected.reasons &= ~vrUnknownCA;
    if (Disallowed(cert)) {
        collected.reasons |= vrBlocked;
        collected.invalid = true;
    }
    out.reasons = collected.reasons;
    if (selfSigned)
        out.result = CertValidity::SelfSigned;
    else if (collected.invalid)
        out.result = CertValidity::Invalid;
    else if (collected.chainBroken)
        out.result = CertValidity::ChainUnvalidated;
    return out;
}

}  // namespace qo::platform
