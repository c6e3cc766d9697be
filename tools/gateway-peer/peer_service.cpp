/*
 * Answers one SOAP request at a time per calling thread and keeps the documents it receives in
 * memory, with a copy of each on disk. Handle is the entry: Dispatch checks the envelope and the
 * operation and calls Send or Poll, and Handle turns their Outcome into a reply. Send stores a
 * document under a new reference, and Poll finds it there and walks it through the scripted
 * statuses, so a reference lives only as long as the service object. One mutex guards both the
 * documents and the log, so Log must not be called while it is held.
 */
#include "tools/gateway-peer/peer_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zip.h>

#include "formmodel/xml_text_helpers.h"
#include "lib/packed_string.h"
#include "platform/codepage.h"
#include "platform/openssl_handles.h"
#include "platform/xml_handles.h"
#include "tools/gateway-peer/peer_statuses.h"

namespace qo::peer {
namespace {

using namespace platform;

constexpr char kSoap11[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kSoap12[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kGateXsd[] = "https://bramka.e-deklaracje.mf.gov.pl/xsd";
// This and kAuthPath are compared with the end of a namespace, so the host in front of them may
// vary. The SOAP namespaces are compared whole.
constexpr char kUbdPath[] = "/schematy/DI/UslugiUBD/2013/11/05";
constexpr char kDsig[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char kAuthPath[] = "/Repozytorium/Definicje/Podpis/";
constexpr char kUpoNs[] = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Potwierdzenie/";

// The operations, by the local name of the element the SOAP body holds.
struct Operation {
    const char* element;
    bool soap12;
    const char* response;
    bool poll;  // a status request
    bool needsSignature;
    bool zip;       // the document travels as a ZIP archive
    bool authData;  // the document carries authorization data
};
// The bool columns follow the order of the struct's fields, and swapping two of them still
// compiles. Send and CheckDocument receive a row's index, and an Outcome keeps a pointer to a row,
// which stays valid because the table is static.
const Operation kOperations[] = {
    {"sendDocument", false, "sendDocumentResponse", false, true, false, false},
    {"sendUnsignDocument", false, "sendUnsignDocumentResponse", false, false, false, true},
    {"sendDocumentWithAttachment", false, "sendDocumentWithAttachmentResponse", false, true, false,
     false},
    {"requestUPO", false, "requestUPOResponse", true, false, false, false},
    {"WyslijDokumentPytanie", true, "WyslijDokumentOdpowiedz", false, true, false, false},
    {"WyslijDokumentZbiorczyPytanie", true, "WyslijDokumentZbiorczyOdpowiedz", false, true, true,
     false},
    {"WyslijNiepodpisanyDokument", true, "WyslijNiepodpisanyDokumentOdpowiedz", false, false, false,
     true},
    {"WyslijNiepodpisanyDokumentZbiorczyPytanie", true,
     "WyslijNiepodpisanyDokumentZbiorczyOdpowiedz", false, false, true, true},
    {"PobierzUpoPytanie", true, "PobierzUpoOdpowiedz", true, false, false, false},
};

bool EndsWith(std::string_view s, std::string_view tail) {
    // The length test comes first because the subtraction is unsigned and would wrap for a short
    // `s`.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string LocalName(const xmlNode* n) { return FromXmlChar(n->name); }
std::string NamespaceOf(const xmlNode* n) {
    return n->ns && n->ns->href ? FromXmlChar(n->ns->href) : "";
}

// Starts with `n` itself and moves along its siblings, passing over the white space and comments
// that may stand between elements.
xmlNode* FirstElement(xmlNode* n) {
    for (; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// Looks at direct children only and ignores their namespace, so the caller checks the namespace
// where it matters. Find, by contrast, goes down the whole tree.
xmlNode* Child(xmlNode* parent, std::string_view name) {
    for (xmlNode* c = FirstElement(parent->children); c != nullptr; c = FirstElement(c->next))
        if (LocalName(c) == name) return c;
    return nullptr;
}

// The first element below `n` (itself included) with this local name, in a namespace that
// ends with `nsTail` (any namespace when `nsTail` is empty).
xmlNode* Find(xmlNode* n, std::string_view name, std::string_view nsTail) {
    for (; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (LocalName(n) == name && (nsTail.empty() || EndsWith(NamespaceOf(n), nsTail))) return n;
        // The children are searched before the next sibling, so the first hit is the first in
        // document order. A null start gives null.
        if (xmlNode* hit = Find(n->children, name, nsTail)) return hit;
    }
    return nullptr;
}

// A missing element and an empty one both give "", so callers can pass the result of Child or Find
// without a test.
std::string Text(xmlNode* n) { return n ? TakeXmlString(xmlNodeGetContent(n)) : std::string(); }

// Base64 as xs:base64Binary allows it: the alphabet, padding and white space.
bool DecodeBase64(std::string_view text, std::string& out) {
    EvpEncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
    EVP_DecodeInit(ctx.get());
    // Four characters give three bytes, and the extra three leave room for a partial group. Eight
    // characters reserve 9 bytes and decode to at most 6; the resize at the end cuts the rest.
    out.assign(text.size() / 4 * 3 + 3, '\0');
    int n = 0, total = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // The call returns 0 once it has met the padding and 1 when more could follow, so only a
    // negative result is an error.
    if (EVP_DecodeUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0)
        return false;
    total = n;
    // Fails when an incomplete group is left over, as with the three characters "QUJ".
    if (EVP_DecodeFinal(ctx.get(), dst + total, &n) < 0) return false;
    out.resize(total + n);
    return true;
}

std::string Digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &len, md, nullptr);
    return lib::BytesToHex(std::string_view(reinterpret_cast<const char*>(d), len));
}

// A document that comes from outside: well-formed UTF-8, no DTD.
XmlDocPtr ParseDocument(const std::string& bytes, std::string& reason) {
    // A zero byte is valid UTF-8 but not allowed in XML, so it needs its own test.
    if (!IsValidUtf8(bytes) || bytes.find('\0') != std::string::npos) {
        reason = "dokument nie jest tekstem UTF-8";
        return nullptr;
    }
    XmlErrorCollector errors;
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network for a document that
    // came with a request.
    XmlDocPtr doc = ParseXmlMemory(bytes, errors, nullptr, XML_PARSE_NONET);
    if (!doc) {
        reason = "dokument nie jest poprawnym XML: " + errors.Text();
        return nullptr;
    }
    // The subset exists as soon as there is a DOCTYPE, even one that declares nothing, so this
    // refuses each of them.
    if (doc->intSubset != nullptr) {
        reason = "dokument zawiera deklarację DTD";
        return nullptr;
    }
    // No declared encoding is fine, since XML then defaults to UTF-8. Encoding names ignore case,
    // so "utf-8" is raised to "UTF-8" before the comparison.
    if (doc->encoding != nullptr) {
        std::string enc = FromXmlChar(doc->encoding);
        std::transform(enc.begin(), enc.end(), enc.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (enc != "UTF-8") {
            reason = "dokument deklaruje kodowanie " + enc + " zamiast UTF-8";
            return nullptr;
        }
    }
    return doc;
}

// The single entry "XMLZ.XML" of a declaration archive.
bool ReadArchiveEntry(const std::string& zipBytes, std::string& out, std::string& reason) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer, so zipBytes must stay alive until the archive is
    // closed.
    zip_source_t* src = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &err);
    zip_t* archive = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (archive == nullptr) {
        // The archive owns the source only after a successful open; when the open fails, it still
        // has to be freed here.
        if (src) zip_source_free(src);
        zip_error_fini(&err);
        reason = "dokument nie jest archiwum ZIP";
        return false;
    }
    bool ok = false;
    zip_stat_t st;
    // The size is usable only if libzip marks it as valid. The limit of 268435456 bytes is tested
    // before the buffer is allocated, so an entry cannot claim memory beyond it.
    if (zip_stat(archive, "XMLZ.XML", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size < (256u << 20)) {
        if (zip_file_t* f = zip_fopen(archive, "XMLZ.XML", 0)) {
            out.assign(st.size, '\0');
            // A short read and a negative error result both differ from the full size, so one
            // comparison covers them.
            ok = zip_fread(f, out.data(), st.size) == static_cast<zip_int64_t>(st.size);
            zip_fclose(f);
        }
    }
    zip_close(archive);
    zip_error_fini(&err);
    if (!ok) reason = "archiwum nie zawiera pozycji XMLZ.XML";
    return ok;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Requests run on several threads, and gmtime would share one static result between them.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The form's name comes from the kodSystemowy attribute, else from the text of KodFormularza, else
// from the root element. A declaration that does not parse leaves name and office empty, and the
// confirmation is still built.
std::string Potwierdzenie(const std::string& refId, const std::string& declaration) {
    std::string reason, kodUrzedu, nazwa;
    if (XmlDocPtr doc = ParseDocument(declaration, reason)) {
        xmlNode* root = xmlDocGetRootElement(doc.get());
        kodUrzedu = Text(Find(root, "KodUrzedu", ""));
        if (xmlNode* kod = Find(root, "KodFormularza", "")) {
            nazwa = TakeXmlString(xmlGetProp(kod, ToXmlChar("kodSystemowy")));
            if (nazwa.empty()) nazwa = Text(kod);
        }
        if (nazwa.empty() && root) nazwa = LocalName(root);
    }
    // Taken once, so the time of receipt and the time stamp cannot differ by a second.
    std::string now = Now();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Potwierdzenie xmlns=\"" +
           std::string(kUpoNs) +
           "\" wersjaSchemy=\"1-0E\"><NazwaPodmiotuPrzyjmujacego>Ministerstwo "
           "Finansów</NazwaPodmiotuPrzyjmujacego><NumerReferencyjny>" +
           refId + "</NumerReferencyjny><SkrotDokumentu>" + Digest(EVP_sha1(), declaration) +
           "</SkrotDokumentu><SkrotZlozonejStruktury>" + Digest(EVP_sha1(), refId + declaration) +
           "</SkrotZlozonejStruktury><NazwaStrukturyLogicznej>" + formmodel::EscapeXMLText(nazwa) +
           "</NazwaStrukturyLogicznej><DataWplyniecia>" + now + "</DataWplyniecia><KodUrzedu>" +
           formmodel::EscapeXMLText(kodUrzedu) + "</KodUrzedu><StempelCzasu>" + now +
           "</StempelCzasu></Potwierdzenie>";
}

}  // namespace

// `op` is set only when Dispatch gets through to its end, and Handle needs it for the Reply kind,
// so an early return must use another kind. `status` holds the HTTP code when the kind is Http.
struct GatewayService::Outcome {
    enum Kind { Reply, Fault, Empty, Drop, Http };
    Kind kind = Reply;
    const Operation* op = nullptr;
    bool soap12 = false;
    std::string ubdNamespace;
    int status = 0;
    std::string refId;
    std::string upo;
    std::string text;  // the fault's reason
};

GatewayService::GatewayService(std::filesystem::path dir, PeerScript& script,
                               std::filesystem::path authSchema)
    : dir_(std::move(dir)), script_(script), authSchema_(std::move(authSchema)) {
    // Made once here so that Send can write its files without looking for the folder.
    std::filesystem::create_directories(dir_ / "documents");
}

// The digest of 16 random bytes gives 32 hex digits. The document plays no part in it, so sending
// the same one twice gives two references.
std::string GatewayService::NewReference() {
    unsigned char r[16];
    RAND_bytes(r, sizeof r);
    std::string hex = Digest(EVP_md5(), std::string(reinterpret_cast<char*>(r), sizeof r));
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return hex;
}

void GatewayService::Log(const std::string& line) {
    // Locks the same mutex as the document map, and std::mutex cannot be locked twice by one
    // thread. Send closes its locked block before it logs, and Poll has returned by the time
    // Dispatch logs.
    std::lock_guard<std::mutex> lock(mutex_);
    std::ofstream(dir_ / "requests.log", std::ios::app) << Now() << '\t' << line << '\n';
}

int GatewayService::CheckAuthData(const std::string& xml, std::string& reason) const {
    if (authSchema_.empty()) return 0;
    XmlErrorCollector errors;
    // The schema is parsed again on each call, so a changed file takes effect without a restart. A
    // schema that cannot be loaded gives 400, and data that breaks it gives 401.
    XmlSchemaParserCtxtPtr pctx(xmlSchemaNewParserCtxt(authSchema_.c_str()));
    XmlSchemaPtr schema(pctx ? xmlSchemaParse(pctx.get()) : nullptr);
    if (!schema) {
        reason = "nie można odczytać schematu danych autoryzujących " + authSchema_.string();
        return 400;
    }
    XmlDocPtr doc = ParseXmlMemory(xml, errors);
    XmlSchemaValidCtxtPtr vctx(xmlSchemaNewValidCtxt(schema.get()));
    xmlSchemaSetValidStructuredErrors(vctx.get(), &XmlErrorCollector::OnError, &errors);
    // The null test has to come first. xmlSchemaValidateDoc returns a positive number for invalid
    // data and -1 for an internal error, and both count as a failure.
    if (!doc || xmlSchemaValidateDoc(vctx.get(), doc.get()) != 0) {
        reason = "dane autoryzujące niezgodne ze schematem: " + errors.Text();
        return 401;
    }
    return 0;
}

// 0 when the document passes, else the status it is rejected with.
int GatewayService::CheckDocument(int opIndex, const std::string& payload, std::string& declaration,
                                  std::string& reason) const {
    const Operation& op = kOperations[opIndex];
    XmlDocPtr doc = ParseDocument(payload, reason);
    if (!doc) return 408;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Three kinds of document part here: signed ones, legacy declarations with their authorization
    // block inside, and the UBD wrapper. For a signed one the check looks for a Signature element
    // and does not compute the signature.
    if (op.needsSignature) {
        if (Find(root, "Signature", kDsig) == nullptr) {
            reason = "dokument nie zawiera podpisu";
            return 403;
        }
        if (!op.zip) declaration = payload;
        return 0;
    }
    if (!op.soap12) {  // legacy: the authorization block inside the declaration
        declaration = payload;
        // This form of the block is accepted as it is, while DaneAutoryzujace below goes on to the
        // schema check.
        if (Find(root, "DaneAutoryzujaceVAP", kAuthPath) != nullptr) return 0;
        xmlNode* block = Find(root, "DaneAutoryzujace", kAuthPath);
        if (block == nullptr) {
            reason = "dokument nie zawiera danych autoryzujących";
            return 409;
        }
        XmlDocPtr alone(xmlNewDoc(ToXmlChar("1.0")));
        // The schema check needs the block as the root of its own document. The deep copy takes
        // the children along, and libxml2 adds the namespace declarations that the block inherited
        // from elements above it.
        xmlDocSetRootElement(alone.get(), xmlDocCopyNode(block, alone.get(), 1));
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(alone.get(), &text, &size);
        return CheckAuthData(TakeXmlString(text), reason);
    }
    // UBD: the wrapper holding the declaration (or its archive) and its MD5 digest.
    if (root == nullptr || LocalName(root) != "PodpisDaneAutoryzujace" ||
        !EndsWith(NamespaceOf(root), kAuthPath)) {
        reason = "dokument nie jest dokumentem PodpisDaneAutoryzujace";
        return 409;
    }
    if (Text(Child(root, "FunkcjaSkrotu")) != "MD5") {
        reason = "funkcja skrótu inna niż MD5";
        return 408;
    }
    std::string inner;
    // Child may return null, which Text turns into "", so a missing element is caught by the test
    // for empty bytes.
    if (!DecodeBase64(Text(Child(root, "Dokument")), inner) || inner.empty()) {
        reason = "element Dokument nie zawiera danych Base64";
        return 408;
    }
    // The digest covers the decoded bytes as sent, which for an archive means the ZIP itself, so
    // the comparison comes before unpacking. The two are compared as text, so the case of the
    // letters counts.
    if (Digest(EVP_md5(), inner) != Text(Child(root, "SkrotDokumentu"))) {
        reason = "skrót dokumentu niezgodny z przesłanym dokumentem";
        return 408;
    }
    if (op.zip && !ReadArchiveEntry(inner, declaration, reason)) return 408;
    if (!op.zip) declaration = inner;
    // The parsed tree is dropped at once; the call only proves that the declaration is acceptable
    // XML and fills `reason` if not.
    if (!ParseDocument(declaration, reason)) return 408;

    // The wrapper's fields are copied into a DaneAutoryzujace block in the wrapper's own
    // namespace, so the schema check used for legacy documents serves here too.
    std::string ns = NamespaceOf(root);
    std::string block =
        "<podp:DaneAutoryzujace xmlns:podp=\"" + formmodel::EscapeXMLText(ns) + "\">";
    // Fields come out in the order of this list, whatever their order in the wrapper, and absent
    // ones are left out for the schema to judge. Text resolves entities, so a name read as "A & B"
    // must be escaped again.
    for (const char* name : {"NIP", "PESEL", "ImiePierwsze", "Nazwisko", "DataUrodzenia", "Kwota"})
        if (xmlNode* n = Child(root, name))
            block += std::string("<podp:") + name + ">" + formmodel::EscapeXMLText(Text(n)) +
                     "</podp:" + name + ">";
    block += "</podp:DaneAutoryzujace>";
    return CheckAuthData(block, reason);
}

GatewayService::Outcome GatewayService::Send(int opIndex, const std::string& payload,
                                             const std::string& attachment) {
    Outcome out;
    // Taken before the document is checked, so each call uses up one rule even if the document is
    // bad. Requests that Dispatch refuses earlier use none.
    ScriptedAnswer scripted = script_.NextSend();
    if (scripted.kind == ScriptedAnswer::Empty) out.kind = Outcome::Empty;
    if (scripted.kind == ScriptedAnswer::Drop) out.kind = Outcome::Drop;
    if (scripted.kind == ScriptedAnswer::Fault) {
        out.kind = Outcome::Fault;
        out.text = "Wewnętrzny błąd usługi";
    }
    if (scripted.kind == ScriptedAnswer::Http) {
        out.kind = Outcome::Http;
        out.status = scripted.value;
    }

    Document doc;
    std::string reason;
    doc.rejected = CheckDocument(opIndex, payload, doc.declaration, reason);
    // The attachment is looked at only when the document has passed, so the document's own fault
    // is reported first. The four bytes are the mark of a ZIP entry at the start of the file; an
    // empty attachment counts as none.
    if (doc.rejected == 0 && !attachment.empty() && attachment.compare(0, 4, "PK\x03\x04") != 0) {
        doc.rejected = 408;
        reason = "załącznik nie jest archiwum ZIP";
    }
    // A document is kept even when its answer is scripted away, as a gateway that received
    // it before the connection failed would keep it.
    out.refId = NewReference();
    // A scripted status wins over a rejection, and a rejection over the accept status. With "send
    // 301" and an unsigned document the reply says 301, but `rejected` stays 403 and later status
    // requests show it.
    if (out.kind == Outcome::Reply)
        out.status = scripted.kind == ScriptedAnswer::Status ? scripted.value
                     : doc.rejected != 0                     ? doc.rejected
                                                             : script_.AcceptStatus();
    // A scripted status from 400 up sticks to the document: after "send 405" its later status
    // requests give 405 too. A lower one changes only this reply.
    if (scripted.kind == ScriptedAnswer::Status && out.status >= 400) doc.rejected = out.status;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the reply leaves, so a client that asks for the status straight away finds
        // its document.
        documents_[out.refId] = doc;
    }
    std::ofstream(dir_ / "documents" / (out.refId + ".xml"), std::ios::binary) << payload;
    // The status column holds "-" when the script replaced the reply with something other than a
    // status.
    Log(std::string(kOperations[opIndex].element) + '\t' + out.refId + '\t' +
        (out.kind == Outcome::Reply ? std::to_string(out.status) : "-") + '\t' +
        (reason.empty() ? "przyjęty" : reason));
    return out;
}

GatewayService::Outcome GatewayService::Poll(const std::string& refId) {
    Outcome out;
    out.refId = refId;
    ScriptedAnswer scripted = script_.NextPoll();
    // These answers return before the document is looked up, so they do not move it along its
    // sequence and work for unknown references too.
    switch (scripted.kind) {
        case ScriptedAnswer::Empty:
            out.kind = Outcome::Empty;
            return out;
        case ScriptedAnswer::Drop:
            out.kind = Outcome::Drop;
            return out;
        case ScriptedAnswer::Fault:
            out.kind = Outcome::Fault;
            out.text = "Wewnętrzny błąd usługi";
            return out;
        case ScriptedAnswer::Http:
            out.kind = Outcome::Http;
            out.status = scripted.value;
            return out;
        default:
            break;
    }
    // Held to the end because `doc` refers into the map and both its counter and its confirmation
    // may change below.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = documents_.find(refId);
    if (it == documents_.end()) {
        out.status = 300;
        return out;
    }
    Document& doc = it->second;
    const auto& seq = script_.Sequence();
    if (scripted.kind == ScriptedAnswer::Status) {
        out.status = scripted.value;  // in place of one answer; the document's own walk waits
    } else {
        // The index stops at the last entry: with 302 and 200 the first request gets 302, the
        // second 200, and so does each one after. A rejected document keeps giving its rejection.
        out.status = doc.rejected != 0 ? doc.rejected : seq[std::min(doc.polls, seq.size() - 1)];
        ++doc.polls;
    }
    if (out.status == 200) {
        // Built on the first 200 and kept, so repeated requests get the same text with the same
        // times. A scripted 200 also leads here, even early in the sequence.
        if (doc.upo.empty()) doc.upo = Potwierdzenie(refId, doc.declaration);
        out.upo = doc.upo;
    }
    return out;
}

GatewayService::Outcome GatewayService::Dispatch(const PeerRequest& request) {
    // Prepared at the start so that each failed check only has to add its text and return.
    Outcome fault;
    fault.kind = Outcome::Fault;
    std::string type = request.contentType;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Only the start is compared, so parameters such as "; charset=utf-8" may follow.
    bool textXml = type.rfind("text/xml", 0) == 0,
         soapXml = type.rfind("application/soap+xml", 0) == 0;
    // Until the envelope has been parsed the content type is the only hint of the caller's SOAP
    // version. The envelope's namespace replaces it below, so a fault goes back in a form the
    // caller can read.
    fault.soap12 = soapXml;
    if (!textXml && !soapXml) {
        fault.text = "Nieprawidłowy typ treści: \"" + request.contentType + "\"";
        return fault;
    }
    std::string reason;
    XmlDocPtr envelope = ParseDocument(request.body, reason);
    if (!envelope) {
        fault.text = "Nieprawidłowa koperta SOAP: " + reason;
        return fault;
    }
    xmlNode* root = xmlDocGetRootElement(envelope.get());
    std::string envNs = NamespaceOf(root);
    bool soap12 = envNs == kSoap12;
    fault.soap12 = soap12;
    if (LocalName(root) != "Envelope" || (envNs != kSoap11 && !soap12)) {
        fault.text = "Element główny nie jest kopertą SOAP 1.1 ani SOAP 1.2";
        return fault;
    }
    xmlNode* body = Child(root, "Body");
    // The first element inside the body names the operation; any after it are ignored.
    xmlNode* call = body ? FirstElement(body->children) : nullptr;
    if (call == nullptr || NamespaceOf(body) != envNs) {
        fault.text = "Koperta SOAP bez treści (Body)";
        return fault;
    }
    int opIndex = -1;
    for (size_t i = 0; i < std::size(kOperations); ++i)
        if (LocalName(call) == kOperations[i].element) opIndex = static_cast<int>(i);
    if (opIndex < 0) {
        fault.text = "Nieznana operacja: " + LocalName(call);
        return fault;
    }
    const Operation& op = kOperations[opIndex];
    if (op.soap12 != soap12) {
        fault.text =
            std::string("Operacja ") + op.element + " wymaga SOAP " + (op.soap12 ? "1.2" : "1.1");
        return fault;
    }
    std::string action = request.soapAction;
    // SOAP 1.1 clients send the action in quotes, so "\"urn:sendDocument\"" becomes
    // urn:sendDocument. The length test keeps a lone quote from matching as both ends.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
        action = action.substr(1, action.size() - 2);
    // SOAP 1.2 calls must leave the action empty or send a bare "urn:". SOAP 1.1 calls must name
    // their operation, and a status request may also use the longer form.
    bool actionOk = op.soap12 ? (action.empty() || action == "urn:")
                              : (action == std::string("urn:") + op.element ||
                                 (op.poll && action == "urn:requestUPO#requestUPO"));
    if (!actionOk) {
        fault.text = "Nagłówek SOAPAction \"" + request.soapAction + "\" nie pasuje do operacji " +
                     op.element;
        return fault;
    }
    std::string ns = NamespaceOf(call);
    if (op.soap12 && !EndsWith(ns, kUbdPath)) {
        fault.text = "Operacja " + LocalName(call) + " spoza przestrzeni nazw usług UBD";
        return fault;
    }

    // Tries the names in the order given and returns the first child found, so one handler serves
    // callers that name the same parameter differently.
    auto payload = [&](std::initializer_list<const char*> names) -> xmlNode* {
        for (const char* n : names)
            if (xmlNode* c = Child(call, n)) return c;
        return nullptr;
    };
    Outcome out;
    if (op.poll) {
        xmlNode* ref = payload({"param0", "refId", "NumerReferencyjny"});
        if (ref == nullptr) {
            fault.text = "Brak numeru referencyjnego w żądaniu";
            return fault;
        }
        out = Poll(Text(ref));
        Log(std::string(op.element) + '\t' + out.refId + '\t' + std::to_string(out.status));
    } else {
        xmlNode* document = payload({"param0", "document", "Dokument"});
        std::string bytes, attachment;
        // The order matters: decoding runs only with an element present, and the bytes are tested
        // only after decoding.
        if (document == nullptr || !DecodeBase64(Text(document), bytes) || bytes.empty()) {
            fault.text = "Brak dokumentu w Base64 w żądaniu " + std::string(op.element);
            return fault;
        }
        // A missing attachment is no error and leaves the string empty, which Send takes as none.
        if (xmlNode* att = Child(call, "attachment"); att && !DecodeBase64(Text(att), attachment)) {
            fault.text = "Załącznik nie jest zapisany w Base64";
            return fault;
        }
        out = Send(opIndex, bytes, attachment);
    }
    // Send and Poll return a fresh Outcome that knows nothing of the call, so these fields have to
    // be set after them.
    out.op = &op;
    out.soap12 = op.soap12;
    out.ubdNamespace = ns;
    return out;
}

PeerReply GatewayService::Handle(const PeerRequest& request) {
    Outcome o = Dispatch(request);
    bool soap12 = o.soap12;
    PeerReply reply;
    reply.contentType = soap12 ? "application/soap+xml; charset=UTF-8" : "text/xml; charset=UTF-8";
    switch (o.kind) {
        case Outcome::Drop:
            reply.kind = PeerReply::Drop;
            return reply;
        case Outcome::Empty:
            return reply;
        case Outcome::Http:
            reply.httpStatus = o.status;
            // The page replaces the SOAP content type, so the client sees an error as a web server
            // in front of the service might send it.
            reply.contentType = "text/html; charset=UTF-8";
            reply.body = "<html><body><h1>" + std::to_string(o.status) + "</h1></body></html>";
            return reply;
        case Outcome::Fault:
            // The empty columns stand for reference and status and keep the text in the fourth
            // column, as in the lines from Send. A fault scripted for a send is logged by both.
            Log("Fault\t\t\t" + o.text);
            reply.httpStatus = 500;
            reply.body =
                soap12 ? std::string(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                             "xmlns:soap=\"") +
                             kSoap12 +
                             "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</"
                             "soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pl\">" +
                             formmodel::EscapeXMLText(o.text) +
                             "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>"
                       : std::string(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
                             "xmlns:soapenv=\"") +
                             kSoap11 +
                             "\"><soapenv:Body><soapenv:Fault><faultcode>soapenv:Client</"
                             "faultcode><faultstring>" +
                             formmodel::EscapeXMLText(o.text) +
                             "</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
            return reply;
        case Outcome::Reply:
            break;
    }
    const Operation& op = *o.op;
    // SOAP 1.2 replies declare a default namespace and need no prefix on their fields, while SOAP
    // 1.1 replies bind "ns" on the response element.
    std::string p = op.soap12 ? "" : "ns:";
    std::string fields;
    if (op.poll) {
        // Present only with status 200; a status request answered with 302 carries just the status
        // and its description. The confirmation is itself XML and travels as escaped text.
        if (!o.upo.empty())
            fields += "<" + p + (op.soap12 ? "Upo" : "upo") + ">" +
                      formmodel::EscapeXMLText(o.upo) + "</" + p + (op.soap12 ? "Upo" : "upo") +
                      ">";
    } else {
        fields += "<" + p + "refId>" + o.refId + "</" + p + "refId>";
    }
    fields += "<" + p + "status>" + std::to_string(o.status) + "</" + p + "status><" + p +
              "statusOpis>" + formmodel::EscapeXMLText(StatusText(o.status)) + "</" + p +
              "statusOpis>";
    if (op.soap12) {
        reply.body =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"") +
            kSoap12 + "\"><soap:Body><" + op.response + " xmlns=\"" +
            formmodel::EscapeXMLText(o.ubdNamespace) + "\">" + fields + "</" + op.response +
            "></soap:Body></soap:Envelope>";
    } else {
        reply.body = std::string(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
                         "xmlns:soapenv=\"") +
                     kSoap11 + "\"><soapenv:Body><ns:" + op.response + " xmlns:ns=\"" + kGateXsd +
                     "\">" + fields + "</ns:" + op.response + "></soapenv:Body></soapenv:Envelope>";
    }
    return reply;
}

}  // namespace qo::peer
