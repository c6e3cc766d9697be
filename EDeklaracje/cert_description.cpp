/*
 * Turns parts of an X.509 certificate into text and values for display. NameDescription gathers
 * name attributes by two routes: NameEntry lets OpenSSL convert the value to UTF-8, while RawEntry
 * hands over the stored bytes for this code to clean or convert. Absent attributes come back as
 * empty strings, and Line then leaves them out. The certificate is only read, and results are
 * copies that do not depend on its lifetime.
 */
#include "EDeklaracje/cert_description.h"

#include <ctime>

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "platform/codepage.h"

namespace qo::edeklaracje {

namespace {

const char* const kCrLf = "\r\n";

// The raw bytes of the first value of that attribute.
std::string RawEntry(const X509_NAME* name, const char* oid) {
    // The argument 1 makes OpenSSL accept only the dotted numeric form, not names. The object is
    // allocated here and must be freed once the index is known.
    ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
    const int i = X509_NAME_get_index_by_OBJ(name, obj, -1);
    ASN1_OBJECT_free(obj);
    if (i < 0) return {};
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                       static_cast<size_t>(ASN1_STRING_length(data)));
}

// Works on undecoded bytes, so separators and lengths are still among the text. The pair 0x0C 0x0F
// becomes ", ", other bytes below 0x20 are dropped, and "0" or "#" is skipped while fewer than two
// bytes have been written. The bytes "0", 0x0C, "A", 0x0C, 0x0F, "B" give "A, B".
std::string CleanPostalAddress(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == 0x0C && i + 1 < raw.size() && raw[i + 1] == 0x0F) {
            out += ", ";
            ++i;
            continue;
        }
        if (c < 0x20) continue;
        if (out.size() < 2 && (c == '0' || c == '#')) continue;
        out += static_cast<char>(c);
    }
    return out;
}

// The alternative-name extension as the descriptions show it.
std::string AlternativeName(X509* cert, int nid) {
    const int i = X509_get_ext_by_NID(cert, nid, -1);
    if (i < 0) return {};
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(X509_get_ext(cert, i));
    const std::string raw(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                          static_cast<size_t>(ASN1_STRING_length(value)));
    size_t start = 0;
    for (size_t k = 0; k < raw.size(); ++k)
        if (static_cast<unsigned char>(raw[k]) < 0x20) start = k + 1;
    std::string out;
    for (size_t k = start; k < raw.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(raw[k]);
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    }
    // A lone "0" counts as no name.
    return out == "0" ? std::string() : out;
}

void Line(std::string& out, const char* label, const std::string& value) {
    if (!value.empty()) out += label + value + kCrLf;
}

}  // namespace

std::string NameEntry(const X509_NAME* name, int nid) {
    const int i = X509_NAME_get_index_by_NID(name, nid, -1);
    if (i < 0) return {};
    // OpenSSL allocates this buffer and the caller frees it. On a negative result there is nothing
    // to free.
    unsigned char* utf8 = nullptr;
    const int n =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
    if (n < 0) return {};
    std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

std::string NameDescription(X509* cert, bool Subject) {
    const X509_NAME* name = Subject ? X509_get_subject_name(cert) : X509_get_issuer_name(cert);
    std::string out;
    Line(out, "Kraj = ", NameEntry(name, NID_countryName));
    Line(out, "Województwo = ", NameEntry(name, NID_stateOrProvinceName));
    Line(out, "Miasto = ", NameEntry(name, NID_localityName));
    Line(out, "Organizacja = ", NameEntry(name, NID_organizationName));
    Line(out, "Jednostka organizacyjna = ", NameEntry(name, NID_organizationalUnitName));
    Line(out, "Nazwa powszechna = ", NameEntry(name, NID_commonName));
    Line(out, "e-mail = ", NameEntry(name, NID_pkcs9_emailAddress));
    // Raw attribute bytes are 8-bit text; the subject's personal names are UTF-8.
    auto text = [&](const char* oid, bool utf8) {
        const std::string raw = RawEntry(name, oid);
        return utf8 ? raw : platform::Cp1250ToUtf8(raw);
    };
    // Cleaning must come before the code page conversion, because it tests single raw bytes.
    Line(out, "Adres = ", platform::Cp1250ToUtf8(CleanPostalAddress(RawEntry(name, "2.5.4.16"))));
    Line(out, "Pseudonim = ", text("2.5.4.1", Subject));
    Line(out, "Imię = ", text("2.5.4.42", Subject));
    Line(out, "Nazwisko = ", text("2.5.4.4", Subject));
    Line(out, "Numer seryjny = ", text("2.5.4.5", false));
    // Both alternative names are extensions of this same certificate; the issuer's own certificate
    // is not needed.
    Line(out, "Alternatywna nazwa = ",
         AlternativeName(cert, Subject ? NID_subject_alt_name : NID_issuer_alt_name));
    return out;
}

bool IsQualifiedCertificate(X509* cert) {
    static const unsigned char kTail[] = {0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x03};
    for (int i = 0; i < X509_get_ext_count(cert); ++i) {
        X509_EXTENSION* ext = X509_get_ext(cert, i);
        const ASN1_OBJECT* obj = X509_EXTENSION_get_object(ext);
        if (OBJ_obj2nid(obj) == NID_certificate_policies) {
            // A policies extension that is not critical does not settle the answer, so the search
            // goes on with the remaining extensions.
            if (X509_EXTENSION_get_critical(ext)) return true;
            continue;
        }
        // With a null pointer passed in, OpenSSL allocates the output, which is freed after the
        // copy into the string.
        unsigned char* der = nullptr;
        const int n = i2d_ASN1_OBJECT(obj, &der);
        const std::string encoded(reinterpret_cast<char*>(der), n > 0 ? static_cast<size_t>(n) : 0);
        OPENSSL_free(der);
        if (encoded.find(std::string(reinterpret_cast<const char*>(kTail), sizeof kTail)) !=
            std::string::npos)
            return true;
    }
    return false;
}

platform::TDateTime AsnTimeToDateTime(const ASN1_TIME* time) {
    std::tm tm{};
    // The null test matters: ASN1_TIME_to_tm would take null as the current time. Null and
    // unreadable times both give 0.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return 0;
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    return platform::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                    tm.tm_min, tm.tm_sec, 0);
}

}  // namespace qo::edeklaracje
