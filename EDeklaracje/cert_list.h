#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <openssl/x509.h>

#include "EDeklaracje/auth_data.h"
#include "EDeklaracje/error.h"
#include "EDeklaracje/podpis_elektroniczny.h"

namespace qo::edeklaracje {

// One certificate of a list; every property selects it in the signer first.
class TCert {
public:
    TCert(std::int32_t Index, IPodpisElektroniczny* PodpisEl)
        : FIndex(Index), FPodpisEl(PodpisEl) {}
    std::string Name() const;
    std::string NameFull() const;
    std::string Issuer() const;
    std::string IssuerFull() const;
    bool Kwalifikowany() const;
    platform::TDateTime DataWaznosciOd() const;
    platform::TDateTime DataWaznosciDo() const;
    std::int32_t Index() const { return FIndex; }

private:
    IPodpisElektroniczny* Select() const;
    std::int32_t FIndex;
    IPodpisElektroniczny* FPodpisEl;
};

// The certificates that can sign in the named stores, with the choice and the authorization
// data of one signing.
class TCertList {
public:
    // An empty store list means "My,TrustedPeople".
    explicit TCertList(const std::string& SymboleMagazynu = {});
    virtual ~TCertList();
    TCertList(const TCertList&) = delete;
    TCertList& operator=(const TCertList&) = delete;

    void Refresh();
    std::int32_t CertificateCount() const { return static_cast<std::int32_t>(FCertList.size()); }
    TCert& GetCertificates(std::int32_t Index) const;
    std::string GetCertCaption(std::int32_t index) const;
    IPodpisElektroniczny* PodpisEl() const { return FPodpisEl.get(); }
    IErrorPtr LastError() const { return FLastError; }
    void SetLastError(IErrorPtr Value) { FLastError = std::move(Value); }
    // One line per certificate: name, issuer and validity dates.
    void GetCertificationList(std::vector<std::string>& Strings) const;
    // The captions of all store entries, as a fresh signer builds them.
    static void GetListaMagazynow(std::vector<std::string>& lista);
    // The chosen certificate (selected in the signer), or null.
    X509* Certyfikat();

    std::int32_t CertIndex() const { return FCertIndex; }
    void SetCertIndex(std::int32_t Value) { FCertIndex = Value; }
    const TAuthData& AuthData() const { return FAuthData; }
    void SetAuthData(const TAuthData& Value) { FAuthData = Value; }

protected:
    std::int32_t FCertIndex = -1;
    std::vector<std::pair<std::string, std::unique_ptr<TCert>>> FCertList;
    IErrorPtr FLastError;
    platform::IntfPtr<TCustomPodpisElektroniczny> FPodpisEl;
    TAuthData FAuthData;
};

}  // namespace qo::edeklaracje
