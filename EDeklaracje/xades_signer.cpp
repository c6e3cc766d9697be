/*
 * Produces a signature document that carries the signed content inside itself, using libxml2 for
 * the tree, xmlsec for digests and signing, and OpenSSL for keys and certificates. The public
 * methods all lead to one routine, which builds an unsigned template, adds the content and the
 * qualifying properties, strips blank text, signs, and only then writes the bytes. That order
 * matters, because digests cover the content and the properties, and the signature covers the
 * digests. Keys held on a token take a detour: xmlsec signs with a throwaway key and the token's
 * signature then replaces the result. Ids, key and certificate are kept between calls, separately
 * for XML and for byte input.
 */
#include "EDeklaracje/xades_signer.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <libxml/c14n.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "EDeklaracje/cert_description.h"
#include "lib/packed_string.h"
#include "platform/codepage.h"
#include "platform/ui/dialogs.h"
#include "platform/xml_handles.h"

namespace qo::edeklaracje {

// Each call makes a new signer with plain new, so the receiver has to delete it.
TPodpisElektronicznyClass PodpisElektronicznyClass = []() -> TCustomPodpisElektroniczny* {
    return new TPodpisElektroniczny();
};

namespace {

using platform::FromXmlChar;
using platform::ToXmlChar;

constexpr const char* kXadesNs = "http://uri.etsi.org/01903/v1.3.2#";
constexpr const char* kDsNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
// This type URI has no version part, unlike the namespace above. Verifiers compare such
// identifiers as strings, so they must stay exactly as written.
constexpr const char* kSignedPropertiesType = "http://uri.etsi.org/01903#SignedProperties";
constexpr const char* kBase64Encoding = "http://www.w3.org/2000/09/xmldsig#base64";

struct XmlSecKeyDeleter {
    void operator()(xmlSecKey* p) const noexcept { xmlSecKeyDestroy(p); }
};
struct XmlSecDSigCtxDeleter {
    void operator()(xmlSecDSigCtx* p) const noexcept { xmlSecDSigCtxDestroy(p); }
};
using XmlSecKeyPtr = std::unique_ptr<xmlSecKey, XmlSecKeyDeleter>;
using XmlSecDSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, XmlSecDSigCtxDeleter>;

// The first xmlsec error of the signing running on this thread.
thread_local std::string* tXmlSecError = nullptr;

// The callback xmlsec runs for each error it reports. Texts are joined with "; " into the string
// that Sign has set for this thread; with none set, the error is dropped. Any of the C strings may
// be null.
void CollectXmlSecError(const char*, int, const char* func, const char*, const char* subject, int,
                        const char* msg) {
    if (!tXmlSecError) return;
    if (!tXmlSecError->empty()) *tXmlSecError += "; ";
    *tXmlSecError +=
        std::string(func ? func : "") + ": " + (subject ? subject : "") + " " + (msg ? msg : "");
}

// The result is kept in ready and the throw stands outside call_once. A failed start therefore
// counts as done, and later calls raise the same error instead of initialising again.
void InitXmlSec() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // The order is fixed: the xmlsec core first, then the crypto library's application part,
        // then the crypto engine; the chain stops at the first failure.
        ready = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 &&
                xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        xmlSecErrorsSetCallback(CollectXmlSecError);
    });
    if (!ready) throw std::runtime_error("Nie można uruchomić biblioteki podpisu XML (xmlsec).");
}

// 16 random bytes as 32 hex digits grouped 8-4-4-4-12, 39 characters with the prefix. The prefix
// is needed because an XML ID must not start with a digit.
std::string NewId() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("Brak danych losowych.");
    static const char* hex = "0123456789abcdef";
    std::string id = "ID-";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        // High half first: byte 0xA7 gives "a7".
        id += hex[b[i] >> 4];
        id += hex[b[i] & 15];
    }
    return id;
}

// A distinguished name as the signature writes it: RFC 2253, or "CN=" and the common name when
// it carries a character above U+00FF.
std::string DistinguishedName(const X509_NAME* name) {
    platform::BioPtr bio(BIO_new(BIO_s_mem()));
    // Without the cleared flag, non-ASCII characters would come out as backslash escapes, and the
    // loop below would never see a code point above 0xFF.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    const std::string text(data, static_cast<size_t>(n));
    size_t pos = 0;
    // For example "ó" (U+00F3) keeps the full name, while "ł" (U+0142) switches to the common name
    // alone.
    while (pos < text.size())
        if (platform::NextUtf8CodePoint(text, pos) > 0xFF)
            return "CN=" + NameEntry(name, NID_commonName);
    return text;
}

// SHA-256 over the DER form, so the 32 bytes become 44 Base64 characters.
std::string CertDigest(X509* cert) {
    const std::string der = platform::CertificateDer(cert);
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), md);
    return lib::Base64Encode(std::string_view(reinterpret_cast<char*>(md), sizeof md));
}

// The decimal form goes through a big number, because serial numbers can be longer than 64 bits.
// If the conversion gives nothing, the text is "0".
std::string SerialNumber(X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* dec = BN_bn2dec(bn);
    std::string out = dec ? dec : "0";
    OPENSSL_free(dec);
    BN_free(bn);
    return out;
}

// The text is added in a second call because xmlNewChild reads its content argument as markup,
// where a bare ampersand is an error. xmlNodeAddContent takes raw text and it is escaped on
// output.
xmlNode* Child(xmlNode* parent, xmlNs* ns, const char* name, const std::string& text = {}) {
    xmlNode* node = xmlNewChild(parent, ns, ToXmlChar(name), nullptr);
    if (!text.empty()) xmlNodeAddContent(node, ToXmlChar(text.c_str()));
    return node;
}

// An attribute named Id is not an ID to libxml2 unless a DTD says so. Registering it lets xmlsec
// resolve a "#id" reference; without it signing could not find the element.
void AddId(xmlDoc* doc, xmlNode* node, const std::string& id) {
    xmlAttr* attr = xmlSetProp(node, ToXmlChar("Id"), ToXmlChar(id.c_str()));
    xmlAddID(nullptr, doc, ToXmlChar(id.c_str()), attr);
}

// The qualifying properties: signing certificate, implied policy, one data-object format.
void AddQualifyingProperties(xmlDoc* doc, xmlNode* object,
                             const TCustomPodpisElektroniczny::TRec& r, const char* description,
                             const char* mimeType) {
    // With a null namespace the new node inherits that of its parent. The xades namespace is to be
    // declared on this very node, so the node must exist first and is switched over afterwards.
    xmlNode* qp = xmlNewChild(object, nullptr, ToXmlChar("QualifyingProperties"), nullptr);
    xmlNs* xades = xmlNewNs(qp, ToXmlChar(kXadesNs), ToXmlChar("xades"));
    xmlSetNs(qp, xades);
    // Reuses the declaration already on the signature element, so the digest and issuer elements
    // share its ds prefix.
    xmlNs* ds = xmlSearchNsByHref(doc, object, ToXmlChar(kDsNs));
    xmlSetProp(qp, ToXmlChar("Target"), ToXmlChar(("#" + r.Signature_0).c_str()));
    xmlNode* sp = Child(qp, xades, "SignedProperties");
    // The second reference of the signed info points at this Id, which puts everything below this
    // node under the signature.
    AddId(doc, sp, r.SignedProperties_0);
    xmlNode* ssp = Child(sp, xades, "SignedSignatureProperties");
    xmlNode* cert = Child(Child(ssp, xades, "SigningCertificate"), xades, "Cert");
    xmlNode* digest = Child(cert, xades, "CertDigest");
    xmlSetProp(Child(digest, ds, "DigestMethod"), ToXmlChar("Algorithm"), ToXmlChar(kSha256));
    Child(digest, ds, "DigestValue", CertDigest(r.Cert.get()));
    xmlNode* serial = Child(cert, xades, "IssuerSerial");
    Child(serial, ds, "X509IssuerName", DistinguishedName(X509_get_issuer_name(r.Cert.get())));
    Child(serial, ds, "X509SerialNumber", SerialNumber(r.Cert.get()));
    Child(Child(ssp, xades, "SignaturePolicyIdentifier"), xades, "SignaturePolicyImplied");
    xmlNode* format =
        Child(Child(sp, xades, "SignedDataObjectProperties"), xades, "DataObjectFormat");
    xmlSetProp(format, ToXmlChar("ObjectReference"), ToXmlChar(("#" + r.Dokument_0).c_str()));
    Child(format, xades, "Description", description);
    Child(format, xades, "MimeType", mimeType);
    Child(format, xades, "Encoding", "binary");
}

// The templates put line feeds between elements; the signature carries none.
void RemoveBlankText(xmlNode* node, const xmlNode* keep) {
    for (xmlNode* child = node->children; child;) {
        // Read before the child may be freed.
        xmlNode* next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE && child != keep) {
            RemoveBlankText(child, keep);
        }
        child = next;
    }
}

// The signer wraps Base64 values in lines; those outside the signed info are joined again.
void JoinBase64Lines(xmlNode* node) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string name = FromXmlChar(child->name);
        if (name == "SignatureValue" || name == "X509Certificate") {
            std::string text = platform::TakeXmlString(xmlNodeGetContent(child));
            std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
            xmlNodeSetContent(child, ToXmlChar(text.c_str()));
        } else if (name == "KeyInfo" || name == "X509Data") {
            JoinBase64Lines(child);
        }
    }
}

// Made on the first token signing and reused, as generating an RSA key is slow. The static pointer
// keeps its own reference for the life of the process.
EVP_PKEY* StandInKey() {
    static EVP_PKEY* key = EVP_RSA_gen(2048);
    return key;
}

// Signs the canonical form (C14N 1.0) of the signed info with the key and puts the value in.
void ResignSignedInfo(xmlDoc* doc, xmlNode* sig, EVP_PKEY* key) {
    xmlNode* signedInfo = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
    xmlNode* value = xmlSecFindChild(sig, xmlSecNodeSignatureValue, xmlSecDSigNs);
    platform::XmlXPathContextPtr ctx(xmlXPathNewContext(doc));
    ctx->node = signedInfo;
    // Selects the signed info with all its descendants, attributes and namespace nodes. The
    // namespaces in scope count too, since inclusive canonical form writes them out on the top
    // element.
    platform::XmlXPathObjectPtr nodes(
        xmlXPathEvalExpression(ToXmlChar("(.//. | .//@* | .//namespace::*)"), ctx.get()));
    xmlChar* c14n = nullptr;
    const int n =
        nodes ? xmlC14NDocDumpMemory(doc, nodes->nodesetval, XML_C14N_1_0, nullptr, 0, &c14n) : -1;
    platform::XmlCharPtr owned(c14n);
    if (n < 0) throw std::runtime_error("Nie można przygotować danych do podpisu.");
    platform::EvpMdCtxPtr md(EVP_MD_CTX_new());
    size_t len = 0;
    std::string signature;
    bool ok = EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestSign(md.get(), nullptr, &len, c14n, static_cast<size_t>(n)) == 1;
    if (ok) {
        signature.resize(len);
        ok = EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                            c14n, static_cast<size_t>(n)) == 1;
        signature.resize(len);
    }
    if (!ok) {
        const std::string detail = platform::TakeOpenSslErrors();
        throw std::runtime_error("Karta nie złożyła podpisu" +
                                 (detail.empty() ? std::string(".") : " (" + detail + ")."));
    }
    xmlNodeSetContent(value, ToXmlChar(lib::Base64Encode(signature).c_str()));
}

bool AskSecret(std::string_view caption, std::string_view prompt, platform::Secret& secret) {
    return platform::ui::SecretQuery(caption, prompt, secret.Text());
}

// The comparison is positive when the certificate's time lies after now and negative when it has
// passed.
void CheckValidityPeriod(X509* cert) {
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0)
        throw std::runtime_error(
            "Certyfikat nie jest jeszcze ważny (ważny od " +
            platform::DateTimeToStr(AsnTimeToDateTime(X509_get0_notBefore(cert))) + ").");
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0)
        throw std::runtime_error(
            "Certyfikat utracił ważność (ważny do " +
            platform::DateTimeToStr(AsnTimeToDateTime(X509_get0_notAfter(cert))) + ").");
}

}  // namespace

std::string TPodpisElektroniczny::Sign(const std::string& Input, Form form, bool WriteBOM) {
    InitXmlSec();
    // A reference, so what is filled in below stays in the signer for the next call of the same
    // form.
    TRec& r = form == Form::Xml ? RXML : RBase64;

    platform::XmlDocPtr source;
    if (form == Form::Xml) {
        platform::XmlErrorCollector errors;
        // Parsing comes first, so a malformed document is refused before a certificate is needed
        // or a secret asked for.
        source.reset(xmlReadMemory(Input.data(), static_cast<int>(Input.size()), nullptr, "UTF-8",
                                   platform::kSafeXmlParseOptions));
        if (!source || !xmlDocGetRootElement(source.get()))
            throw std::runtime_error("Dokument do podpisania nie jest poprawnym dokumentem XML (" +
                                     errors.Text() + ").");
    }
    // Ids that are already set are kept; only empty ones are generated.
    for (std::string* id :
         {&r.Dokument_0, &r.Signature_0, &r.SignedProperties_0, &r.SignedInfo_0, &r.KeyInfo_0})
        if (id->empty()) *id = NewId();
    // Runs until a certificate has been stored for this form. Cert is assigned last, so if the
    // validity check or the key loading throws, the next call starts the whole step again.
    if (!r.Cert) {
        const platform::StoredCertificate* selected = Selected();
        if (!selected) throw std::runtime_error("Nie wybrano certyfikatu do podpisania.");
        CheckValidityPeriod(selected->cert.get());
        try {
            r.Key = platform::LoadSigningKey(*selected, AskSecret);
        } catch (const platform::CertStoreError& e) {
            throw std::runtime_error(e.what());
        }
        r.Cert = platform::ShareX509(selected->cert.get());
    }

    platform::XmlDocPtr doc(xmlNewDoc(ToXmlChar("1.0")));
    xmlNode* sig = xmlSecTmplSignatureCreateNsPref(
        doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id,
        ToXmlChar(r.Signature_0.c_str()), ToXmlChar("ds"));
    if (!sig) throw std::runtime_error("Nie można utworzyć podpisu XML.");
    // From here the document owns the tree, so a later throw frees it as well.
    xmlDocSetRootElement(doc.get(), sig);
    xmlSetProp(xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs), ToXmlChar("Id"),
               ToXmlChar(r.SignedInfo_0.c_str()));
    // Two references: one to the object with the content, one to the signed properties.
    const std::string docRef = "#" + r.Dokument_0, propsRef = "#" + r.SignedProperties_0;
    xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha256Id, nullptr,
                                    ToXmlChar(docRef.c_str()), nullptr);
    xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha256Id, nullptr,
                                    ToXmlChar(propsRef.c_str()), ToXmlChar(kSignedPropertiesType));
    xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(sig, ToXmlChar(r.KeyInfo_0.c_str()));
    // The empty certificate element tells xmlsec to write the certificate there from the key data
    // added below.
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(keyInfo));

    xmlNode* object = xmlSecTmplSignatureAddObject(
        sig, nullptr, form == Form::Bytes ? ToXmlChar("text/plain") : nullptr,
        form == Form::Bytes ? ToXmlChar(kBase64Encoding) : nullptr);
    AddId(doc.get(), object, r.Dokument_0);
    // The root is deep-copied into the new document because source frees its own nodes. Comments
    // or instructions outside the root are not taken over.
    if (form == Form::Xml)
        xmlAddChild(object, xmlDocCopyNode(xmlDocGetRootElement(source.get()), doc.get(), 1));
    else
        xmlNodeAddContent(object, ToXmlChar(lib::Base64Encode(Input).c_str()));
    AddQualifyingProperties(doc.get(), xmlSecTmplSignatureAddObject(sig, nullptr, nullptr, nullptr),
                            r, form == Form::Xml ? "XML" : "BINARY_FORMAT [ZIP]",
                            form == Form::Xml ? "text/xml" : "application/zip");

    RemoveBlankText(sig, object);

    // xmlsec sees no private half in a token key; it then signs with a stand-in key and the
    // token signs the same canonical signed info afterwards.
    const bool onToken = static_cast<bool>(r.Key.session);
    EVP_PKEY* xmlsecKey = onToken ? StandInKey() : r.Key.key.get();
    XmlSecKeyPtr key(xmlSecKeyCreate());
    EVP_PKEY_up_ref(xmlsecKey);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(xmlsecKey);
    if (!value || xmlSecKeySetValue(key.get(), value) < 0)
        throw std::runtime_error("Nie można użyć klucza prywatnego do podpisu.");
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key.get(), xmlSecOpenSSLKeyDataX509Id);
    // Adoption takes ownership here too, hence the duplicate.
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(r.Cert.get())) < 0)
        throw std::runtime_error("Nie można dołączyć certyfikatu do podpisu.");
    XmlSecDSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    // The context destroys the signing key with itself, so the smart pointer must let go.
    ctx->signKey = key.release();
    platform::XmlErrorCollector errors;
    std::string xmlsecError;
    // Points at a local string, so it is cleared straight after the call, before anything can
    // throw.
    tXmlSecError = &xmlsecError;
    const int signedRc = xmlSecDSigCtxSign(ctx.get(), sig);
    tXmlSecError = nullptr;
    if (signedRc < 0) {
        // The detail comes from libxml2 if it reported anything, else from xmlsec, else from
        // OpenSSL.
        std::string detail = errors.Empty() ? xmlsecError : errors.Text();
        const std::string openssl = platform::TakeOpenSslErrors();
        if (detail.empty()) detail = openssl;
        throw std::runtime_error("Nie udało się złożyć podpisu elektronicznego" +
                                 (detail.empty() ? std::string(".") : " (" + detail + ")."));
    }

    if (onToken) ResignSignedInfo(doc.get(), sig, r.Key.key.get());
    JoinBase64Lines(sig);

    xmlChar* bytes = nullptr;
    int size = 0;
    // Written without indentation, since added white space would change the digested content.
    xmlDocDumpMemoryEnc(doc.get(), &bytes, &size, "UTF-8");
    platform::XmlCharPtr owned(bytes);
    // The mark is three bytes in front of the XML declaration and applies to the byte form alone.
    std::string out = form == Form::Bytes && WriteBOM ? "\xEF\xBB\xBF" : "";
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    return out;
}

// The input is taken as raw bytes; Sign does the Base64 encoding itself.
std::string TPodpisElektroniczny::PodpiszBase64(const std::string& Base64, bool WriteBOM) {
    return Sign(Base64, Form::Bytes, WriteBOM);
}

std::string TPodpisElektroniczny::PodpiszXML(const std::string& XML) {
    return Sign(XML, Form::Xml, false);
}

// No exception leaves this form. A null XML counts as empty text, which fails as malformed.
// SignedXML is written only on success.
bool TPodpisElektroniczny::PodpiszXML(const char* XML, char* SignedXML, std::int32_t Size) {
    try {
        const std::string signed_ = PodpiszXML(std::string(XML ? XML : ""));
        // The zero needs one more byte: a result of 100 bytes fits from Size 101 on.
        if (Size < 0 || signed_.size() + 1 > static_cast<size_t>(Size)) return false;
        std::memcpy(SignedXML, signed_.data(), signed_.size());
        SignedXML[signed_.size()] = '\0';
        return true;
    } catch (const std::exception& e) {
        FLastErrorText = e.what();
        return false;
    }
}

}  // namespace qo::edeklaracje
