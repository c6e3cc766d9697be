/*
 * Signs outbox documents through FPodpisEl with the certificate picked in the list, as XML or as a
 * packed archive, and can pack attachment files beside the signature. Both Sign overloads check
 * the input and select the certificate before their try block, so bad arguments throw, while
 * signing trouble gives false with the reason in FLastError.
 */
#include "EDeklaracje/sign_data_edeklaracje.h"

#include <stdexcept>

#include "EDeklaracje/zip_routines.h"

namespace qo::edeklaracje {

namespace {

constexpr const char* kDocumentError = ") Wystąpił błąd podczas podpisywania dokumentu (%s)";
constexpr const char* kAttachmentError = ") Wystąpił błąd podczas podpisywania załaczników (%s)";

// Replaces the first %s only; a format without one makes replace throw std::out_of_range.
std::string Format(const char* format, const std::string& detail) {
    std::string text = format;
    const size_t at = text.find("%s");
    return text.replace(at, 2, detail);
}

}  // namespace

// The "(" added here pairs with the ")" that opens both formats, so the message starts with the
// signer's name in brackets. Nothing here resets FLastError on success, so read it only after a
// false result.
void TSignDataEDeklaracje::Fail(const char* FormatText, const std::string& Detail) {
    FLastError =
        TError::Create(ErrorSigning, "(" + FPodpisEl->FriendlyName() + Format(FormatText, Detail));
}

void TSignDataEDeklaracje::CheckAndSelect(const std::string& DataToBeSigned) {
    if (FCertIndex < 0 || FCertIndex >= CertificateCount())
        throw std::logic_error("CertIndex \"" + std::to_string(FCertIndex) + "\" poza zakresem.");
    if (DataToBeSigned.empty()) throw std::logic_error("Pusty tekst do podpisania");
    // FCertIndex is a position in this list; FPodpisEl is given the certificate's own Index()
    // instead.
    FPodpisEl->SetListaCertyfikatowIndex(GetCertificates(FCertIndex).Index());
}

// The signature's own size decides the result's; no buffer is guessed from the input.
bool TSignDataEDeklaracje::SignDocument(const std::string& DataToBeSigned,
                                        std::string& SignedData) {
    SignedData = FPodpisEl->PodpiszXML(DataToBeSigned);
    if (SignedData.empty()) Fail(kDocumentError, FPodpisEl->GetLastErrorText());
    return !SignedData.empty();
}

bool TSignDataEDeklaracje::Sign(const std::string& DataToBeSigned, bool ZIP,
                                std::string& SignedData) {
    CheckAndSelect(DataToBeSigned);
    SignedData.clear();
    try {
        if (!ZIP) return SignDocument(DataToBeSigned, SignedData);
        // The document is packed first, so the signature covers the archive and not the bare XML.
        SignedData = FPodpisEl->PodpiszBase64(ZipXML(DataToBeSigned), true);
        if (SignedData.empty()) Fail(kDocumentError, FPodpisEl->GetLastErrorText());
        return !SignedData.empty();
    } catch (const std::exception& e) {
        SignedData.clear();
        Fail(kDocumentError, e.what());
        return false;
    }
}

bool TSignDataEDeklaracje::Sign(const std::string& DataToBeSigned,
                                const std::vector<std::string>& AttachmentFileNames,
                                std::string& SignedData, std::string& SignedAttachment) {
    CheckAndSelect(DataToBeSigned);
    SignedData.clear();
    SignedAttachment.clear();
    try {
        if (!SignDocument(DataToBeSigned, SignedData)) return false;
        if (AttachmentFileNames.empty()) return true;
        std::vector<std::string> files;
        for (const std::string& entry : AttachmentFileNames) {
            // Cuts at the first "=": "a.pdf=Invoice" gives "a.pdf". An entry that starts with "="
            // is kept whole, as its path would be empty.
            const size_t eq = entry.find('=');
            files.push_back(eq == std::string::npos || eq == 0 ? entry : entry.substr(0, eq));
        }
        ZipFiles(files, false, SignedAttachment);
        if (SignedAttachment.empty()) {
            Fail(kAttachmentError, FPodpisEl->GetLastErrorText());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Clears both outputs, so a throw while packing does not leave a signature without its
        // attachments.
        SignedData.clear();
        SignedAttachment.clear();
        Fail(kDocumentError, e.what());
        return false;
    }
}

}  // namespace qo::edeklaracje
