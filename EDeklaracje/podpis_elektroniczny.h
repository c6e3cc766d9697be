#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "platform/cert_validation.h"
#include "platform/date_time.h"
#include "platform/interfaced_object.h"
#include "platform/openssl_handles.h"

namespace qo::edeklaracje {

// The contract between the signing code and its users, slot by slot after the three slots of
// IInterface. The selection (slot 3) decides what slots 11-19 answer; without one they give
// empty text, false or zero.
class IPodpisElektroniczny : public platform::IInterface {
public:
    virtual void SetListaCertyfikatowIndex(std::int32_t Value) = 0;                    // 3
    virtual std::int32_t GetListaCertyfikatowIndex() = 0;                              // 4
    virtual std::string GetMagazynCertyfikatow(std::int32_t index) = 0;                // 5
    virtual std::string GetNazwaCertyfikatu(std::int32_t index) = 0;                   // 6
    virtual std::int32_t MagazynyCertyfikatowCount() = 0;                              // 7
    virtual std::string GetListaMagazynCertyfikatowName() = 0;                         // 8
    virtual void SetListaMagazynCertyfikatowName(const std::string& Value) = 0;        // 9
    virtual std::int32_t CertyfikatyCount() = 0;                                       // 10
    virtual std::string getIssuerCM() = 0;                                             // 11
    virtual std::string getSubject() = 0;                                              // 12
    virtual std::string getIssuer() = 0;                                               // 13
    virtual std::string getIssuerName() = 0;                                           // 14
    virtual bool sprKluczPrywatny() = 0;                                               // 15
    virtual platform::TDateTime sprDateFrom() = 0;                                     // 16
    virtual platform::TDateTime sprDateTo() = 0;                                       // 17
    virtual bool isQualified() = 0;                                                    // 18
    virtual std::string FriendlyName() = 0;                                            // 19
    virtual std::string PodpiszBase64(const std::string& Base64, bool WriteBOM) = 0;   // 20
    virtual std::string PodpiszXML(const std::string& XML) = 0;                        // 21
    virtual bool PodpiszXML(const char* XML, char* SignedXML, std::int32_t Size) = 0;  // 22
    virtual std::string GetLastErrorText() = 0;                                        // 23

protected:
    ~IPodpisElektroniczny() = default;
};

using IPodpisElektronicznyPtr = platform::IntfPtr<IPodpisElektroniczny>;
// A function handing out a signer; declared for outside signers, nothing here calls one.
using TGetPodpisElektroniczny = IPodpisElektroniczny* (*)();

// One store entry: the store's name, its position among the stores of its kind, and the kinds.
struct TStringObject {
    std::string S;
    std::int32_t Index = 0;
    platform::CertStoreAccess AccessType = platform::CertStoreAccess::CurrentUser;
    std::int32_t StorageType = 0;  // the system stores; no other storage kind exists here
};

// One listed certificate: its store entry, its place in that store, and its validity.
struct TListaCertyfikatowObject {
    std::int32_t iMagazyn = 0;
    std::int32_t iCert = 0;
    std::uint16_t FValidityReason = 0;
    platform::CertValidity FValidityResult = platform::CertValidity::Valid;
};

// The base signer: enumerates the stores, lists the certificates that can sign with a validity
// text, selects one and answers its details. It signs nothing.
class TCustomPodpisElektroniczny : public IPodpisElektroniczny, public platform::TInterfacedObject {
public:
    TCustomPodpisElektroniczny();
    ~TCustomPodpisElektroniczny() override;

    std::int32_t QueryInterface(const void* iid, void** obj) override;
    std::uint32_t _AddRef() override { return AddRef(); }
    std::uint32_t _Release() override { return Release(); }

    void SetListaCertyfikatowIndex(std::int32_t Value) override;
    std::int32_t GetListaCertyfikatowIndex() override { return FListaCertyfikatowIndex; }
    std::string GetMagazynCertyfikatow(std::int32_t index) override;
    std::string GetNazwaCertyfikatu(std::int32_t index) override;
    std::int32_t MagazynyCertyfikatowCount() override;
    std::string GetListaMagazynCertyfikatowName() override {
        return FListaMagazynowCertyfikatowName;
    }
    void SetListaMagazynCertyfikatowName(const std::string& Value) override;
    std::int32_t CertyfikatyCount() override;
    std::string getIssuerCM() override;
    std::string getSubject() override;
    std::string getIssuer() override;
    std::string getIssuerName() override;
    bool sprKluczPrywatny() override;
    platform::TDateTime sprDateFrom() override;
    platform::TDateTime sprDateTo() override;
    bool isQualified() override;
    std::string FriendlyName() override;
    std::string PodpiszBase64(const std::string& Base64, bool WriteBOM) override;
    std::string PodpiszXML(const std::string& XML) override;
    bool PodpiszXML(const char* XML, char* SignedXML, std::int32_t Size) override;
    std::string GetLastErrorText() override { return FLastErrorText; }

    // Per-format signing state: the five Ids, made when first needed and kept, and the
    // certificate and key of the first signing in that format.
    struct TRec {
        std::string Dokument_0, Signature_0, SignedProperties_0, SignedInfo_0, KeyInfo_0;
        platform::X509Ptr Cert;
        platform::SigningKey Key;
        void Clear();
    };

    // The entry of the selected certificate, or null.
    const platform::StoredCertificate* Selected() const { return FWybranyCertyfikat; }

protected:
    struct Entry {
        std::string caption;
        TStringObject object;
    };
    struct Listed {
        std::string caption;
        TListaCertyfikatowObject object;
    };
    // The open store of the selection.
    struct OpenStore {
        platform::CertStoreAccess access;
        std::int32_t storage;
        std::string name;
        std::vector<platform::StoredCertificate> certificates;
    };

    std::vector<Entry> FListaMagazynowCertyfikatow;
    std::string FListaMagazynowCertyfikatowName;
    std::vector<Listed> FListaCertyfikatow;
    std::int32_t FListaCertyfikatowIndex = -1;
    std::unique_ptr<OpenStore> FMagazynCertyfikatow_;
    std::vector<std::string> FLog;
    const platform::StoredCertificate* FWybranyCertyfikat = nullptr;
    TRec RXML, RBase64;
    std::string FLastErrorText;
};

// Creates every signer; the signing unit makes it create its XAdES signer.
using TPodpisElektronicznyClass = TCustomPodpisElektroniczny* (*)();
extern TPodpisElektronicznyClass PodpisElektronicznyClass;

// The caption of a certificate in the lists: the friendly name, else the subject's common name,
// else its organization; then the validity texts.
std::string CertificateCaption(const platform::StoredCertificate& entry,
                               const platform::CertValidation& validity);

}  // namespace qo::edeklaracje
