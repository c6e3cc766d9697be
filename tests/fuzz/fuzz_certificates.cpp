// Arbitrary bytes as a certificate, a PKCS#12 or PEM key file, a PKCS#11 URI, an authorization
// field list and a declaration: reading them must never crash or leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <openssl/err.h>

#include "EDeklaracje/authorization_data.h"
#include "EDeklaracje/cert_description.h"
#include "platform/cert_keys.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qo;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto* p = data;
    if (platform::X509Ptr cert{d2i_X509(nullptr, &p, static_cast<long>(size))}) {
        edeklaracje::NameDescription(cert.get(), true);
        edeklaracje::NameDescription(cert.get(), false);
        edeklaracje::IsQualifiedCertificate(cert.get());
        edeklaracje::AsnTimeToDateTime(X509_get0_notAfter(cert.get()));
    }
    try {
        platform::Secret pass("x");
        platform::ReadPkcs12(bytes, pass);
    } catch (const std::exception&) {
    }
    try {
        platform::Secret pass("x");
        platform::ReadEncryptedPem(bytes, pass);
    } catch (const std::exception&) {
    }
    try {
        platform::ParsePkcs11Uri(bytes);
    } catch (const std::exception&) {
    }
    platform::StringList fields;
    fields.SetText(bytes);
    for (auto type : {edeklaracje::stPIT_EDEK, edeklaracje::stMPO_EDEK, edeklaracje::stPIT_UBD})
        edeklaracje::FillAuthorizationBlock(type, fields);
    edeklaracje::DeklaracjaClosingTag(bytes);
    edeklaracje::FormatDecimalText(bytes, 2);
    ERR_clear_error();
    return 0;
}
