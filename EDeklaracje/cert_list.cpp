/*
 * Lists the certificates offered by one signer object and reads their details through it. The
 * signer has a single current selection, which the list and its TCert entries share, so reading a
 * detail of one certificate moves the selection for all. Code that depends on the selection must
 * therefore set it again first, as Certyfikat does.
 */
#include "EDeklaracje/cert_list.h"

#include "platform/format_settings.h"

namespace qo::edeklaracje {

IPodpisElektroniczny* TCert::Select() const {
    FPodpisEl->SetListaCertyfikatowIndex(FIndex);
    return FPodpisEl;
}

std::string TCert::Name() const {
    // Checked before selecting, so an index outside the signer's current count gives an empty
    // name.
    if (FIndex < 0 || FIndex >= FPodpisEl->CertyfikatyCount()) return {};
    return Select()->GetNazwaCertyfikatu(FIndex);
}
std::string TCert::NameFull() const { return Select()->getSubject(); }
std::string TCert::Issuer() const { return Select()->getIssuerName(); }
std::string TCert::IssuerFull() const { return Select()->getIssuer(); }
bool TCert::Kwalifikowany() const { return Select()->isQualified(); }
platform::TDateTime TCert::DataWaznosciOd() const { return Select()->sprDateFrom(); }
platform::TDateTime TCert::DataWaznosciDo() const { return Select()->sprDateTo(); }

TCertList::TCertList(const std::string& SymboleMagazynu) : FPodpisEl(PodpisElektronicznyClass()) {
    // The stores must be named before Refresh, which reads the certificates the signer finds in
    // them.
    FPodpisEl->SetListaMagazynCertyfikatowName(SymboleMagazynu.empty() ? "My,TrustedPeople"
                                                                       : SymboleMagazynu);
    Refresh();
}

TCertList::~TCertList() = default;

void TCertList::Refresh() {
    // Destroys the old TCert objects, so references obtained from GetCertificates end here.
    FCertList.clear();
    for (std::int32_t i = 0; i < FPodpisEl->CertyfikatyCount(); ++i) {
        auto cert = std::make_unique<TCert>(i, FPodpisEl.get());
        std::string name = cert->Name();
        FCertList.emplace_back(std::move(name), std::move(cert));
    }
}

TCert& TCertList::GetCertificates(std::int32_t Index) const {
    // A negative index becomes a huge unsigned one, so at() throws for it as well as for one past
    // the end.
    return *FCertList.at(static_cast<size_t>(Index)).second;
}

std::string TCertList::GetCertCaption(std::int32_t index) const {
    return FCertList.at(static_cast<size_t>(index)).first;
}

void TCertList::GetCertificationList(std::vector<std::string>& Strings) const {
    const platform::FormatSettings& f = platform::DefaultFormatSettings();
    // Lines are appended in list order, so a line's position equals the certificate index if
    // Strings came in empty.
    for (const auto& [caption, cert] : FCertList)
        Strings.push_back(cert->Name() + " - wystawione przez: " + cert->Issuer() + " ważny od " +
                          platform::DateToStr(cert->DataWaznosciOd(), f) + " do " +
                          platform::DateToStr(cert->DataWaznosciDo(), f));
}

void TCertList::GetListaMagazynow(std::vector<std::string>& lista) {
    platform::IntfPtr<TCustomPodpisElektroniczny> signer(PodpisElektronicznyClass());
    for (std::int32_t i = 0; i < signer->MagazynyCertyfikatowCount(); ++i)
        lista.push_back(signer->GetMagazynCertyfikatow(i));
}

X509* TCertList::Certyfikat() {
    if (FCertIndex < 0) return nullptr;
    FPodpisEl->SetListaCertyfikatowIndex(FCertIndex);
    const platform::StoredCertificate* selected = FPodpisEl->Selected();
    // The pointer is borrowed from the signer's entry; the caller must not free it.
    return selected ? selected->cert.get() : nullptr;
}

}  // namespace qo::edeklaracje
