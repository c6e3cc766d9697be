/*
 * Runs an HTTPS server that plays the document service and keeps a record of what it was asked.
 * Handle times each request around Serve, which checks the headers and envelope, decodes the
 * payload, and ends in either Reply or Fault. Scripts, recorded requests and problems are shared
 * between the server's threads and the test under one mutex. Fault takes that mutex itself, so
 * Serve locks it only after its last possible Fault.
 */
#pragma once

#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "EDeklaracje/zip_routines.h"
#include "platform/codepage.h"
#include "platform/xml_handles.h"
#include "tests/support/base64_lines.h"
#include "tests/support/test_tls.h"

namespace qo::test {

// A small document service on 127.0.0.1 for the engine's tests: both service kinds on
// "/uslugi/dokumenty", checking what a request must carry and answering with status codes.
// Sends get a new reference and status 300 (legacy) or 301 (UBD); a status request takes the
// next scripted status of its reference and service kind (200 with a receipt when none is left).
class SOAPResponder {
public:
    struct Request {
        bool ubd = false;
        std::string operation;
        std::string soapAction;
        std::string document;  // the decoded payload, or the reference of a status request
        std::string reference;
    };

    // sigSchema: the authorization-data schema, checked when given.
    explicit SOAPResponder(const TestCert& cert,
                           std::optional<std::filesystem::path> sigSchema = {})
        : sigSchema_(std::move(sigSchema)), server_(cert) {
        // The route is registered before Start, so the first request already finds its handler.
        // The lambda keeps this, which ties the handler to this object's address.
        server_.Server().Post(
            "/uslugi/dokumenty",
            [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
        server_.Start();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    // The statuses the next status requests of `reference` to that service kind get, in order.
    void Script(bool ubd, const std::string& reference, std::vector<int> statuses) {
        std::lock_guard lock(mutex_);
        // Replaces whatever was queued for this pair. With {300, 200}, the first status request
        // gets 300, the second 200, and later ones the default 200. Accepted sends are numbered
        // from REF1, so a test can script a reference before it is handed out.
        script_[{ubd, reference}] = {statuses.begin(), statuses.end()};
    }
    std::vector<Request> Requests() const {
        // Returns a copy made under the lock, so the caller can walk it while requests still
        // arrive.
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Contract violations seen, one text each.
    std::vector<std::string> Problems() const {
        std::lock_guard lock(mutex_);
        return problems_;
    }
    // Time spent inside the handler, over all requests.
    std::int64_t HandlingNanoseconds() const { return handling_.load(); }
    // Public and static, so a test can build the receipt it expects and compare.
    static std::string Receipt(const std::string& reference) {
        return "<Potwierdzenie xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/"
               "Potwierdzenie/\"><NumerReferencyjny>" +
               reference + "</NumerReferencyjny></Potwierdzenie>";
    }

private:
    static std::string Text(xmlNode* node) {
        platform::XmlCharPtr text(xmlNodeGetContent(node));
        return text ? reinterpret_cast<const char*>(text.get()) : "";
    }
    // Accepts null, so a missing Body found by Find flows through as a missing operation.
    static xmlNode* FirstElement(xmlNode* node) {
        for (xmlNode* n = node ? node->children : nullptr; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE) return n;
        return nullptr;
    }
    // Searches depth first through the node, its descendants and its following siblings. It
    // compares local names and ignores namespaces, so "Signature" also matches ds:Signature.
    static xmlNode* Find(xmlNode* node, const char* name) {
        for (xmlNode* n = node; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (xmlStrcmp(n->name, BAD_CAST name) == 0) return n;
            if (xmlNode* inner = Find(n->children, name)) return inner;
        }
        return nullptr;
    }
    static platform::XmlDocPtr Parse(const std::string& text) {
        // Without the recover option, malformed text gives a null document; the other flags keep
        // libxml from printing errors and from using the network.
        return platform::XmlDocPtr(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    }

    bool ValidAuthorization(xmlNode* block) {
        if (!sigSchema_) return true;
        // Schema validation works on a whole document, so the block is copied, with its children,
        // to become the root of one. That document then owns the copy.
        platform::XmlDocPtr copy(xmlNewDoc(BAD_CAST "1.0"));
        xmlDocSetRootElement(copy.get(), xmlDocCopyNode(block, copy.get(), 1));
        platform::XmlSchemaParserCtxtPtr parser(xmlSchemaNewParserCtxt(sigSchema_->c_str()));
        platform::XmlSchemaPtr schema(xmlSchemaParse(parser.get()));
        // A schema that cannot be loaded counts as a failed check, while having no schema path
        // skips the check.
        if (!schema) return false;
        platform::XmlSchemaValidCtxtPtr valid(xmlSchemaNewValidCtxt(schema.get()));
        // The empty handler keeps validation messages out of the test output; the return value
        // alone decides.
        xmlSchemaSetValidStructuredErrors(
            valid.get(), [](void*, xmlError*) {}, nullptr);
        return xmlSchemaValidateDoc(valid.get(), copy.get()) == 0;
    }

    // The status of a sent document, or a rejection code.
    int CheckDocument(const std::string& operation, const std::string& document) {
        // Tested before parsing, because XML that declares another encoding could parse well and
        // still not be UTF-8. A result of 0 means accepted; anything else is the status to answer
        // with.
        if (!platform::IsValidUtf8(document)) return 401;
        const platform::XmlDocPtr doc = Parse(document);
        if (!doc) return 401;
        xmlNode* root = xmlDocGetRootElement(doc.get());
        if (operation == "WyslijNiepodpisanyDokument" ||
            operation == "WyslijNiepodpisanyDokumentZbiorczyPytanie") {
            xmlNode* digest = Find(root, "SkrotDokumentu");
            xmlNode* inner = Find(root, "Dokument");
            if (!digest || !inner) return 409;
            // The digest covers the decoded bytes of the inner document, not its Base64 text, and
            // is compared as an exact string, letter case included.
            if (Text(digest) != edeklaracje::MD5Hex(DecodeBase64Lines(Text(inner)))) return 414;
            return 0;
        }
        if (operation == "sendUnsignDocument") {
            xmlNode* block = Find(root, "DaneAutoryzujace");
            if (!block || !ValidAuthorization(block)) return 409;
            return 0;
        }
        // Any operation not handled above needs a Signature element somewhere in the document; its
        // presence is checked, not its value.
        if (!Find(root, "Signature")) return 403;
        return 0;
    }

    void Reply(httplib::Response& res, bool ubd, int status, const std::string& text,
               const std::string& reference, const std::string& upo) {
        // Legacy elements carry a prefix and UBD ones do not: <ns:status>300</ns:status> against
        // <status>301</status>. An empty reference or receipt leaves its element out.
        const std::string p = ubd ? "" : "ns:";
        std::string body =
            ubd ? "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/"
                  "2003/05/soap-envelope\"><soap:Body><Odpowiedz>"
                : "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
                  "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                  "xmlns:ns=\"https://bramka.e-deklaracje.mf.gov.pl/xsd\">"
                  "<soapenv:Body><ns:Odpowiedz>";
        if (!reference.empty()) body += "<" + p + "refId>" + reference + "</" + p + "refId>";
        body += "<" + p + "status>" + std::to_string(status) + "</" + p + "status><" + p +
                "statusOpis>" + text + "</" + p + "statusOpis>";
        // The receipt goes in unescaped, so it arrives as child elements of upo rather than as
        // text.
        if (!upo.empty()) body += "<" + p + "upo>" + upo + "</" + p + "upo>";
        body += ubd ? "</Odpowiedz></soap:Body></soap:Envelope>"
                    : "</ns:Odpowiedz></soapenv:Body></soapenv:Envelope>";
        res.set_content(body, ubd ? "application/soap+xml" : "text/xml");
    }

    // Must be called without mutex_ held, since the mutex is not recursive. Only this path sets
    // HTTP 500; a rejected document still travels in an ordinary reply.
    void Fault(httplib::Response& res, const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            problems_.push_back(why);
        }
        res.status = 500;
        res.set_content("<Fault>" + why + "</Fault>", "text/xml");
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        // Serve returns normally after a Fault as well, so refused requests count towards the
        // time.
        Serve(req, res);
        handling_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        const std::string type = req.get_header_value("Content-Type");
        if (type != "text/xml; charset=utf-8") return Fault(res, "content type " + type);
        const platform::XmlDocPtr doc = Parse(req.body);
        if (!doc) return Fault(res, "envelope not well-formed");
        xmlNode* envelope = xmlDocGetRootElement(doc.get());
        const std::string ns =
            envelope->ns ? reinterpret_cast<const char*>(envelope->ns->href) : "";
        // The envelope's namespace alone decides the service kind, and with it the expected
        // SOAPAction, the script queue and the reply format.
        const bool ubd = ns == "http://www.w3.org/2003/05/soap-envelope";
        if (!ubd && ns != "http://schemas.xmlsoap.org/soap/envelope/")
            return Fault(res, "no SOAP envelope");
        xmlNode* body = Find(envelope->children, "Body");
        xmlNode* operation = FirstElement(body);
        if (!operation) return Fault(res, "no operation");
        Request seen;
        seen.ubd = ubd;
        seen.operation = reinterpret_cast<const char*>(operation->name);
        seen.soapAction = req.get_header_value("SOAPAction");
        // The quotes are part of the header value. Legacy operations expect their own name, as in
        // "urn:sendUnsignDocument", requestUPO expects its name twice, and UBD requests expect the
        // bare "urn:".
        const std::string expected = ubd ? "\"urn:\""
                                     : seen.operation == "requestUPO"
                                         ? "\"urn:requestUPO#requestUPO\""
                                         : "\"urn:" + seen.operation + "\"";
        // Requests that end in a Fault appear in Problems but not in Requests, because recording
        // comes later.
        if (seen.soapAction != expected) return Fault(res, "SOAPAction " + seen.soapAction);

        const bool status = seen.operation == "requestUPO" || seen.operation == "PobierzUpoPytanie";
        // With an attachment the document is looked up by name, so its position among the
        // parameters does not matter; other operations use their first element.
        xmlNode* payload = seen.operation == "sendDocumentWithAttachment"
                               ? Find(operation->children, "document")
                               : FirstElement(operation);
        const std::string content = payload ? Text(payload) : "";
        // A status request carries a plain reference, which must not go through the Base64
        // decoder.
        if (!status) {
            try {
                seen.document = DecodeBase64Lines(content);
            } catch (const std::exception&) {
                return Fault(res, "payload not Base64");
            }
        }
        // Held to the end, so numbering, recording and taking a scripted status form one step even
        // when requests overlap.
        std::lock_guard lock(mutex_);
        if (status) {
            seen.reference = content;
            requests_.push_back(seen);
            // The lookup creates an empty queue for an unknown reference, which then gets the
            // default 200 and a receipt. Other codes get the in-progress text and no receipt.
            std::deque<int>& queue = script_[{ubd, content}];
            const int code = queue.empty() ? 200 : queue.front();
            if (!queue.empty()) queue.pop_front();
            const std::string text = code == 200 ? "Przetwarzanie dokumentu zakończone poprawnie, "
                                                   "pobierz UPO"
                                                 : "Dokument w trakcie przetwarzania";
            return Reply(res, ubd, code, text, "", code == 200 ? Receipt(content) : "");
        }
        const int rejected = CheckDocument(seen.operation, seen.document);
        // Only accepted documents use up a number: accepted, rejected, accepted gives REF1, an
        // empty reference, REF2. Rejected sends are recorded too.
        seen.reference = rejected ? "" : "REF" + std::to_string(++sent_);
        requests_.push_back(seen);
        if (rejected) return Reply(res, ubd, rejected, "Dokument odrzucony", "", "");
        Reply(res, ubd, ubd ? 301 : 300, "Dokument w trakcie przetwarzania", seen.reference, "");
    }

    std::optional<std::filesystem::path> sigSchema_;
    // Guards script_, requests_, problems_ and sent_; mutable so that the const getters can lock
    // it.
    mutable std::mutex mutex_;
    std::map<std::pair<bool, std::string>, std::deque<int>> script_;
    std::vector<Request> requests_;
    std::vector<std::string> problems_;
    int sent_ = 0;
    // Atomic because Handle adds to it without holding the mutex.
    std::atomic<std::int64_t> handling_{0};
    LoopbackHTTPSServer server_;  // last: its threads stop before the state goes
};

}  // namespace qo::test
