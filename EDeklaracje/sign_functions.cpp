/*
 * Turns a declaration into the form its service takes, in one of three ways. Certificate types
 * pass the bytes to the signer, the EDEK authorization types insert a filled block before the
 * closing tag of the declaration, and the UBD ones wrap the whole document. The functions share no
 * state; results go out through the two strings, and the certificate types also leave failure
 * reasons in the signer.
 */
#include "EDeklaracje/sign_functions.h"

#include <stdexcept>

#include "EDeklaracje/authorization_data.h"
#include "EDeklaracje/sign_data_edeklaracje.h"
#include "platform/string_list.h"

namespace qo::edeklaracje {

namespace {

// Turns a null pointer into std::logic_error before it is dereferenced, so a wrong call stops here
// and not inside Sign.
TSignDataEDeklaracje& RequireSigner(TSignDataEDeklaracje* Signer) {
    if (!Signer) throw std::logic_error("Sign function of a certificate type without a signer");
    return *Signer;
}

// The authorization types need no signer but cannot work without the field list, so null throws
// here too.
const platform::StringList& RequireFields(const platform::StringList* SigData) {
    if (!SigData) throw std::logic_error("Sign function of an authorization type without fields");
    return *SigData;
}

// Puts Block right before the first occurrence of ClosingTag: "abTcd" with tag "T" and block "X"
// gives "abXTcd". On a missing tag SignedData is left untouched, which is why the callers empty it
// beforehand.
bool InsertBlock(const std::string& Data, const std::string& ClosingTag, const std::string& Block,
                 std::string& SignedData) {
    // An empty tag would be found at position 0 and put the block before the document, so it
    // counts as not found.
    const size_t at = ClosingTag.empty() ? std::string::npos : Data.find(ClosingTag);
    if (at == std::string::npos) return false;
    SignedData = Data;
    SignedData.insert(at, Block);
    return true;
}

}  // namespace

bool SignCert_EDEK(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                   TSignatureType, TSignDataEDeklaracje* Signer, const platform::StringList*,
                   std::string& SignedAttachment, std::string& SignedData) {
    // The outputs are emptied before Data is read, so Data must not be the same string as either
    // of them.
    SignedAttachment.clear();
    SignedData.clear();
    return RequireSigner(Signer).Sign(Data, AttachmentFileNames, SignedData, SignedAttachment);
}

bool SignPIT_EDEK(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                  TSignDataEDeklaracje*, const platform::StringList* SigData,
                  std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    SignedData.clear();
    const std::string block = FillAuthorizationBlock(stPIT_EDEK, RequireFields(SigData));
    // The closing tag is looked up in the document itself, so the insertion does not depend on one
    // fixed spelling. If it is not found the result is false, with no error text set.
    return InsertBlock(Data, DeklaracjaClosingTag(Data), block, SignedData);
}

bool SignMPO_EDEK(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                  TSignDataEDeklaracje*, const platform::StringList* SigData,
                  std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    SignedData.clear();
    const std::string block = FillAuthorizationBlock(stMPO_EDEK, RequireFields(SigData));
    // Only this exact spelling is matched; a closing tag with a namespace prefix gives false and
    // an empty SignedData.
    return InsertBlock(Data, "</Deklaracja>", block, SignedData);
}

bool SignCert_UBD(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                  TSignDataEDeklaracje* Signer, const platform::StringList*,
                  std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    SignedData.clear();
    // The false asks for the plain XML signature; attachment names are ignored and
    // SignedAttachment stays empty.
    return RequireSigner(Signer).Sign(Data, false, SignedData);
}

bool SignPIT_UBD(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                 TSignDataEDeklaracje*, const platform::StringList* SigData,
                 std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    // No tag is searched here, so this type has no false result; missing fields end in an
    // exception.
    SignedData = AuthorizationWrapper(Data, false, RequireFields(SigData));
    return true;
}

bool SignMPO_UBD(const std::string&, const std::vector<std::string>&, TSignatureType,
                 TSignDataEDeklaracje* Signer, const platform::StringList*,
                 std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    SignedData.clear();
    // The signer serves only to carry the message; without one the caller gets just false.
    if (Signer)
        Signer->SetLastError(TError::Create(
            ErrorSigning,
            "Dokumentu z danymi autoryzującymi VAP nie można wysłać do usługi UBD: ten sposób "
            "podpisu nie jest obsługiwany."));
    return false;
}

bool SignCertZ_UBD(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                   TSignDataEDeklaracje* Signer, const platform::StringList*,
                   std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    SignedData.clear();
    // Differs from SignCert_UBD in this true alone, which makes Sign pack the declaration before
    // signing.
    return RequireSigner(Signer).Sign(Data, true, SignedData);
}

bool SignPITZ_UBD(const std::string& Data, const std::vector<std::string>&, TSignatureType,
                  TSignDataEDeklaracje*, const platform::StringList* SigData,
                  std::string& SignedAttachment, std::string& SignedData) {
    SignedAttachment.clear();
    // The true is the one difference from SignPIT_UBD.
    SignedData = AuthorizationWrapper(Data, true, RequireFields(SigData));
    return true;
}

}  // namespace qo::edeklaracje
