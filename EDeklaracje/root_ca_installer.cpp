/*
 * Adds a CA certificate held as a program resource to the current user's Root store, trying each
 * name once. The name is recorded before the work starts, so a failed attempt is not repeated
 * until ResetRootCertificateInstaller clears the record.
 */
#include "EDeklaracje/root_ca_installer.h"

#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "lib/resource_man.h"
#include "platform/cert_store.h"
#include "platform/ui/message_box.h"

namespace qo::edeklaracje {

namespace {

struct Handled {
    std::mutex mutex;
    std::set<std::string> names;
};

Handled& HandledNames() {
    static Handled handled;
    return handled;
}

}  // namespace

void InstallRootCertificate(std::string_view ResourceName) {
    bool first = false;
    {
        Handled& h = HandledNames();
        std::lock_guard lock(h.mutex);
        // Test and insert are one step under the lock, so of two threads with the same name only
        // one goes on. The lock ends before the message box, which may stay open for long.
        if (!h.names.insert(std::string(ResourceName)).second) return;
        first = h.names.size() == 1;
    }
    try {
        std::ostringstream pem;
        if (!lib::LoadRCDataToStream(ResourceName, pem)) return;
        const std::string text = pem.str();
        // The BIO reads straight from text without copying it, so text must outlive it.
        platform::BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        platform::X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        // A failed parse leaves entries in OpenSSL's error queue, where a later call on this
        // thread could take them for its own.
        ERR_clear_error();
        if (!cert) return;
        using platform::CertStoreAccess;
        if (platform::StoreHasCertificate(CertStoreAccess::CurrentUser, "Root", cert.get())) return;
        if (first)
            platform::ui::MessageBox(
                "Program zainstaluje certyfikaty opublikowane przez Min.Fin. niezbędne do "
                "wysłania dokumentów do e-Deklaracji.\n\nSystem Windows może zapytać o "
                "autentyczność certyfikatów. Należy potwierdzić.",
                "UWAGA!", platform::ui::kMbIconInformation);
        platform::AddToStore(CertStoreAccess::CurrentUser, "Root",
                             platform::NewEntry::Certificate(cert.get()));
    } catch (...) {
        // The installer never reports: signing goes on without the certificate.
    }
}

void ResetRootCertificateInstaller() {
    Handled& h = HandledNames();
    std::lock_guard lock(h.mutex);
    h.names.clear();
}

}  // namespace qo::edeklaracje
