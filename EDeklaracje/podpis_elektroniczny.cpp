/*
 * Lists the certificate stores of the current user and the local machine, lists the certificates
 * that can sign, and answers questions about one of them. The constructor fills the store list,
 * SetListaMagazynCertyfikatowName reads the stores into the certificate list,
 * SetListaCertyfikatowIndex opens the store of the chosen row, and the getters read the entry
 * found there. Rows are tied together by position: each listed certificate holds an index into the
 * store list and one into that store's certificates. The selection is a raw pointer into the open
 * store, so it must be cleared before that store is replaced.
 */
#include "EDeklaracje/podpis_elektroniczny.h"

#include <algorithm>
#include <ctime>

#include "EDeklaracje/cert_description.h"
#include "EDeklaracje/root_ca_installer.h"
#include "platform/text_case.h"

namespace qo::edeklaracje {

namespace {

using platform::CertStoreAccess;
using platform::CertValidity;

// Friendly names of the well-known stores, as Windows shows them.
std::string StoreCaption(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"MY", "Osobisty"},
        {"ROOT", "Zaufane główne urzędy certyfikacji"},
        {"CA", "Pośrednie urzędy certyfikacji"},
        {"TRUSTEDPEOPLE", "Zaufane osoby"},
        {"ADDRESSBOOK", "Inne osoby"},
        {"DISALLOWED", "Certyfikaty niezaufane"},
        {"TRUSTEDPUBLISHER", "Zaufani wydawcy"},
    };
    // Names are compared in upper case, so "Root" and "ROOT" get the same caption; a name outside
    // the table comes back unchanged.
    const std::string upper = platform::UpperCase(name);
    for (const auto& [store, caption] : kNames)
        if (upper == store) return caption;
    return name;
}

// Judges by the type of the public key alone; whether a private key is at hand is answered by
// sprKluczPrywatny. A key that OpenSSL cannot decode gives null and keeps the certificate out of
// the list, as do other key types such as X25519.
bool CanSign(X509* cert) {
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) return false;
    switch (EVP_PKEY_get_base_id(key)) {
        case EVP_PKEY_RSA:
        case EVP_PKEY_RSA_PSS:
        case EVP_PKEY_DSA:
        case EVP_PKEY_EC:
            return true;
        default:
            return false;
    }
}

// Empty items are dropped: " My, ,Root" gives MY and ROOT, and a text of nothing but commas and
// blanks gives an empty list, which the caller takes as no filter.
std::vector<std::string> SplitCommaText(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // When the text ends in a comma, start equals the size on the last pass; substr still accepts
    // that position and gives an empty item.
    while (start <= text.size()) {
        const size_t end = text.find(',', start);
        std::string item = text.substr(start, end == std::string::npos ? end : end - start);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty()) out.push_back(platform::UpperCase(item));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string CertificateCaption(const platform::StoredCertificate& entry,
                               const platform::CertValidation& validity) {
    std::string caption = entry.friendlyName;
    const X509_NAME* subject = X509_get_subject_name(entry.cert.get());
    // Each fallback is tried only while the caption is still empty, so a certificate without any
    // of the three names shows just its validity texts.
    if (caption.empty()) caption = NameEntry(subject, NID_commonName);
    if (caption.empty()) caption = NameEntry(subject, NID_organizationName);
    switch (validity.result) {
        case CertValidity::SelfSigned:
            caption += " >>>(SelfSigned - podpis własny)";
            break;
        case CertValidity::Invalid:
            caption += " >>>(Invalid - nieważny)";
            break;
        case CertValidity::StorageError:
            caption += " >>>(Storage error - błąd przechowywania)";
            break;
        case CertValidity::ChainUnvalidated:
            caption += " >>>(Chain unvalidated - niewłaściwy łańcuch)";
            break;
        case CertValidity::Valid:
            break;
    }
    // The position in this table is the bit number in validity.reasons, so the order must not
    // change: reasons of 0x000A have bits 1 and 3 set and append the Revoked and Expired texts.
    static const char* const kReasons[] = {
        "[BadData - Błąd danych]",
        "[Revoked - Odwołany]",
        "[NotYetValid - Jeszcze nie jest ważny]",
        "[Expired - Przedawniony]",
        "[InvalidSignature - ValidityReason]",
        "[UnknownCA - Nieznany dostawca certyfikatu]",
        "[CAUnauthorized - Nieautoryzowany dostawca certyfikatu]",
        "[CRLNotVerified - Ważność podpisu CRL nie może by sprawdzona]",
        "[OCSPNotVerified - Brak odpowiedzi lub potwierdzenia OCSP]",
        "[IdentityMismatch - Niedopasowanie tożsamości]",
        "[NoKeyUsage - Brak klucza]",
        "[Blocked - Zablokowany]",
    };
    // The bound is the length of the table. A further reason needs both a new text and a higher
    // bound; bits above it are ignored.
    for (int bit = 0; bit < 12; ++bit)
        if (validity.reasons & (1u << bit)) caption += kReasons[bit];
    return caption;
}

void TCustomPodpisElektroniczny::TRec::Clear() {
    Dokument_0.clear();
    Signature_0.clear();
    SignedProperties_0.clear();
    SignedInfo_0.clear();
    KeyInfo_0.clear();
    Key = {};
    Cert.reset();
}

// The current user's stores come first, then those of the local machine. Index starts again at
// zero for each kind, so two stores of each give 0, 1, 0, 1; it is not the position in the joined
// list.
TCustomPodpisElektroniczny::TCustomPodpisElektroniczny() {
    for (CertStoreAccess access : {CertStoreAccess::CurrentUser, CertStoreAccess::LocalMachine}) {
        std::int32_t index = 0;
        for (const std::string& name : platform::StoreNames(access))
            FListaMagazynowCertyfikatow.push_back(
                {StoreCaption(name), TStringObject{name, index++, access, 0}});
    }
}

TCustomPodpisElektroniczny::~TCustomPodpisElektroniczny() {
    RXML.Clear();
    RBase64.Clear();
}

// Hands out no interface by identifier: whatever is asked for, the caller gets a null pointer and
// the no-interface code.
std::int32_t TCustomPodpisElektroniczny::QueryInterface(const void*, void** obj) {
    if (obj) *obj = nullptr;
    return platform::E_NOINTERFACE_;
}

// An index is valid only for the current list: when SetListaMagazynCertyfikatowName drops a store,
// those after it move down by one.
std::string TCustomPodpisElektroniczny::GetMagazynCertyfikatow(std::int32_t index) {
    if (index < 0 || index >= MagazynyCertyfikatowCount()) return {};
    return FListaMagazynowCertyfikatow[static_cast<size_t>(index)].caption;
}

std::string TCustomPodpisElektroniczny::GetNazwaCertyfikatu(std::int32_t index) {
    if (index < 0 || index >= CertyfikatyCount()) return {};
    return FListaCertyfikatow[static_cast<size_t>(index)].caption;
}

std::int32_t TCustomPodpisElektroniczny::MagazynyCertyfikatowCount() {
    return static_cast<std::int32_t>(FListaMagazynowCertyfikatow.size());
}

std::int32_t TCustomPodpisElektroniczny::CertyfikatyCount() {
    return static_cast<std::int32_t>(FListaCertyfikatow.size());
}

// Rebuilds the certificate list from the stores named in Value, or from all of them when it names
// none. The selection goes first, because its index refers to the list being cleared. The filter
// compares names alone, so "MY" reads the store of that name for the user and for the machine.
void TCustomPodpisElektroniczny::SetListaMagazynCertyfikatowName(const std::string& Value) {
    FListaMagazynowCertyfikatowName = Value;
    FListaCertyfikatow.clear();
    FListaCertyfikatowIndex = -1;
    FWybranyCertyfikat = nullptr;
    const std::vector<std::string> filter = SplitCommaText(Value);
    // Taken once, so that all certificates of one listing are judged at the same moment.
    const std::time_t now = std::time(nullptr);
    // Rows already added hold store indexes below i, so erasing the store at i does not shift any
    // store they refer to.
    for (size_t i = 0; i < FListaMagazynowCertyfikatow.size();) {
        // A reference into the list, not to be used after the erase below.
        const TStringObject& store = FListaMagazynowCertyfikatow[i].object;
        const std::string upper = platform::UpperCase(store.S);
        if (!filter.empty() && std::find(filter.begin(), filter.end(), upper) == filter.end()) {
            ++i;
            continue;
        }
        std::vector<platform::StoredCertificate> certificates;
        try {
            certificates = platform::ReadStore(store.AccessType, store.S);
        } catch (const platform::CertStoreError&) {
            // A store that cannot be opened leaves the list; the next entry takes its place.
            FListaMagazynowCertyfikatow.erase(FListaMagazynowCertyfikatow.begin() +
                                              static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // j also counts the certificates that are skipped, because the selection uses it as an
        // index into the whole store: if only the third certificate can sign, its row holds iCert
        // 2.
        for (size_t j = 0; j < certificates.size(); ++j) {
            X509* cert = certificates[j].cert.get();
            if (!CanSign(cert)) continue;
            const platform::CertValidation validity = platform::ValidateCertificate(cert, now);
            FListaCertyfikatow.push_back(
                {CertificateCaption(certificates[j], validity),
                 TListaCertyfikatowObject{static_cast<std::int32_t>(i),
                                          static_cast<std::int32_t>(j), validity.reasons,
                                          validity.result}});
        }
        ++i;
    }
}

// Choosing the current index again returns at once. A value outside the list, such as -1, is kept
// as the index but leaves no certificate selected.
void TCustomPodpisElektroniczny::SetListaCertyfikatowIndex(std::int32_t Value) {
    if (Value == FListaCertyfikatowIndex) return;
    FListaCertyfikatowIndex = Value;
    FWybranyCertyfikat = nullptr;
    if (Value < 0 || Value >= CertyfikatyCount()) return;
    const TListaCertyfikatowObject& listed = FListaCertyfikatow[static_cast<size_t>(Value)].object;
    const TStringObject& store =
        FListaMagazynowCertyfikatow[static_cast<size_t>(listed.iMagazyn)].object;
    // The open store is reused while the new row comes from the same one. FWybranyCertyfikat is
    // already null here, so no pointer into the released certificates remains.
    if (FMagazynCertyfikatow_ && (FMagazynCertyfikatow_->storage != store.StorageType ||
                                  FMagazynCertyfikatow_->access != store.AccessType ||
                                  FMagazynCertyfikatow_->name != store.S))
        FMagazynCertyfikatow_.reset();
    if (!FMagazynCertyfikatow_) {
        // Both calls do their work once per name, so opening further stores costs only a lookup.
        InstallRootCertificate("DigiCertHighAssuranceEVRootCA_pem");
        InstallRootCertificate("GeoTrust_EV_RSA_CA_2018_pem");
        FMagazynCertyfikatow_ =
            std::make_unique<OpenStore>(OpenStore{store.AccessType, store.StorageType, store.S,
                                                  platform::ReadStore(store.AccessType, store.S)});
    }
    // The open store was read separately from the listing and may hold fewer certificates; a
    // position past its end leaves nothing selected.
    if (listed.iCert < static_cast<std::int32_t>(FMagazynCertyfikatow_->certificates.size()))
        FWybranyCertyfikat =
            &FMagazynCertyfikatow_->certificates[static_cast<size_t>(listed.iCert)];
}

std::string TCustomPodpisElektroniczny::getIssuerCM() {
    return FWybranyCertyfikat
               ? NameEntry(X509_get_issuer_name(FWybranyCertyfikat->cert.get()), NID_commonName)
               : std::string();
}

std::string TCustomPodpisElektroniczny::getSubject() {
    return FWybranyCertyfikat ? NameDescription(FWybranyCertyfikat->cert.get(), true)
                              : std::string();
}

std::string TCustomPodpisElektroniczny::getIssuer() {
    return FWybranyCertyfikat ? NameDescription(FWybranyCertyfikat->cert.get(), false)
                              : std::string();
}

// Unlike getIssuerCM, falls back to the issuer's organization when there is no common name.
std::string TCustomPodpisElektroniczny::getIssuerName() {
    if (!FWybranyCertyfikat) return {};
    const X509_NAME* issuer = X509_get_issuer_name(FWybranyCertyfikat->cert.get());
    std::string name = NameEntry(issuer, NID_commonName);
    return name.empty() ? NameEntry(issuer, NID_organizationName) : name;
}

// Asks the store entry and not the certificate, which carries only the public key.
bool TCustomPodpisElektroniczny::sprKluczPrywatny() {
    return FWybranyCertyfikat && FWybranyCertyfikat->keyKind != platform::KeyKind::None;
}

platform::TDateTime TCustomPodpisElektroniczny::sprDateFrom() {
    return FWybranyCertyfikat
               ? AsnTimeToDateTime(X509_get0_notBefore(FWybranyCertyfikat->cert.get()))
               : 0;
}

platform::TDateTime TCustomPodpisElektroniczny::sprDateTo() {
    return FWybranyCertyfikat
               ? AsnTimeToDateTime(X509_get0_notAfter(FWybranyCertyfikat->cert.get()))
               : 0;
}

bool TCustomPodpisElektroniczny::isQualified() {
    return FWybranyCertyfikat && IsQualifiedCertificate(FWybranyCertyfikat->cert.get());
}

std::string TCustomPodpisElektroniczny::FriendlyName() {
    return FWybranyCertyfikat ? FWybranyCertyfikat->friendlyName : std::string();
}

std::string TCustomPodpisElektroniczny::PodpiszBase64(const std::string&, bool) { return {}; }
std::string TCustomPodpisElektroniczny::PodpiszXML(const std::string&) { return {}; }
bool TCustomPodpisElektroniczny::PodpiszXML(const char*, char*, std::int32_t) { return false; }

}  // namespace qo::edeklaracje
