/*
 * Binds each signature type to its sign function and gives the outbox its certificate signer as a
 * set of function pointers. The caller creates a signer, lets the user choose a certificate on it,
 * passes it to the sign functions and frees it last.
 */
#include "EDeklaracje/sign_function_table.h"

#include "EDeklaracje/cert_description.h"
#include "EDeklaracje/cert_list_form.h"
#include "EDeklaracje/sign_data_edeklaracje.h"
#include "EDeklaracje/sign_functions.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/app.h"

namespace qo::edeklaracje {

// Slots follow the enum values, so a new type needs its slot in the same place: stCert_UBD = 3
// picks SignCert_UBD.
const TSignFunction SignFunctionTable[SignatureTypeCount] = {
    SignCert_EDEK, SignPIT_EDEK, SignMPO_EDEK,  SignCert_UBD,
    SignPIT_UBD,   SignMPO_UBD,  SignCertZ_UBD, SignPITZ_UBD,
};

namespace {

TSignDataEDeklaracje* CreateSigner() { return new TSignDataEDeklaracje(); }

void FreeSigner(TSignDataEDeklaracje* Signer) { delete Signer; }

bool ChooseCertificate(TSignDataEDeklaracje& Signer, TXMLDataList& List) {
    TCertList_Form form(platform::ui::App().main_form);
    form.SetSignDataEDeklaracje(&Signer);
    form.SetAuthDataShow(false);
    if (form.ShowModal() != platform::ui::ModalResult::OK) return false;
    List.SetCertIndex(Signer.CertIndex());
    // An index out of range is still stored in the list, but the name and issuer then keep their
    // former values.
    if (Signer.CertIndex() >= 0 && Signer.CertIndex() < Signer.CertificateCount()) {
        const TCert& cert = Signer.GetCertificates(Signer.CertIndex());
        X509* chosen = Signer.Certyfikat();
        List.FCertName = chosen ? NameEntry(X509_get_subject_name(chosen), NID_commonName) : "";
        List.FIssuer = cert.Issuer();
    }
    return true;
}

IErrorPtr LastError(TSignDataEDeklaracje& Signer) { return Signer.LastError(); }

}  // namespace

const TCertificateSigning CertificateSigning = {CreateSigner, FreeSigner, ChooseCertificate,
                                                LastError};

}  // namespace qo::edeklaracje
