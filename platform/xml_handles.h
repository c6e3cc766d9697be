#pragma once

// Owning wrappers for libxml2 handles and a scoped collector of libxml2 errors.
// Every libxml2 handle kind the library keeps lives in one of these.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlstring.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace qo::platform {

struct XmlDocDeleter {
    void operator()(xmlDoc* p) const noexcept { xmlFreeDoc(p); }
};
struct XmlNodeDeleter {  // a node that was never linked into a document
    void operator()(xmlNode* p) const noexcept { xmlFreeNode(p); }
};
struct XmlXPathContextDeleter {
    void operator()(xmlXPathContext* p) const noexcept { xmlXPathFreeContext(p); }
};
struct XmlXPathObjectDeleter {
    void operator()(xmlXPathObject* p) const noexcept { xmlXPathFreeObject(p); }
};
struct XmlSchemaParserCtxtDeleter {
    void operator()(xmlSchemaParserCtxt* p) const noexcept { xmlSchemaFreeParserCtxt(p); }
};
struct XmlSchemaDeleter {
    void operator()(xmlSchema* p) const noexcept { xmlSchemaFree(p); }
};
struct XmlSchemaValidCtxtDeleter {
    void operator()(xmlSchemaValidCtxt* p) const noexcept { xmlSchemaFreeValidCtxt(p); }
};
struct XmlParserCtxtDeleter {
    void operator()(xmlParserCtxt* p) const noexcept { xmlFreeParserCtxt(p); }
};
struct XmlBufferDeleter {
    void operator()(xmlBuffer* p) const noexcept { xmlBufferFree(p); }
};
struct XmlRegexpDeleter {
    void operator()(xmlRegexp* p) const noexcept { xmlRegFreeRegexp(p); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* p) const noexcept { xmlFree(p); }
};

using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;
using XmlXPathContextPtr = std::unique_ptr<xmlXPathContext, XmlXPathContextDeleter>;
using XmlXPathObjectPtr = std::unique_ptr<xmlXPathObject, XmlXPathObjectDeleter>;
using XmlSchemaParserCtxtPtr = std::unique_ptr<xmlSchemaParserCtxt, XmlSchemaParserCtxtDeleter>;
using XmlSchemaPtr = std::unique_ptr<xmlSchema, XmlSchemaDeleter>;
using XmlSchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, XmlSchemaValidCtxtDeleter>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtDeleter>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;
using XmlRegexpPtr = std::unique_ptr<xmlRegexp, XmlRegexpDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;

// Parser options for input that comes from outside: nothing is fetched over the
// network and no external entity or DTD is loaded.
inline constexpr int kSafeXmlParseOptions = XML_PARSE_NONET;

// What a refused document with entity declarations is told.
inline constexpr const char* kDtdEntitiesRefused =
    "Dokument XML deklaruje encje w DTD, a takich dokumentów biblioteka nie odczytuje";

// Whether the document's own DTD declares entities. The library reads none: their text is
// expanded wherever a node's content is read, so a small file can stand for gigabytes.
inline bool DeclaresDtdEntities(const xmlDoc* doc) {
    const xmlDtd* dtd = doc ? doc->intSubset : nullptr;
    if (dtd == nullptr) return false;
    const auto size = [](void* table) {
        return table ? xmlHashSize(static_cast<xmlHashTable*>(table)) : 0;
    };
    return size(dtd->entities) > 0 || size(dtd->pentities) > 0;
}

// Casts between libxml2's unsigned strings and ordinary ones (both UTF-8).
inline const xmlChar* ToXmlChar(const char* s) noexcept {
    return reinterpret_cast<const xmlChar*>(s);
}
inline const char* FromXmlChar(const xmlChar* s) noexcept {
    return reinterpret_cast<const char*>(s);
}

// Takes ownership of a string libxml2 allocated and returns its text ("" for null).
inline std::string TakeXmlString(xmlChar* s) {
    XmlCharPtr owned(s);
    return owned ? std::string(FromXmlChar(owned.get())) : std::string();
}

// Collects libxml2's structured errors on this thread while it lives, instead of
// letting libxml2 print them; restores the previous handlers when it goes.
class XmlErrorCollector {
public:
    XmlErrorCollector()
        : prevStructured_(xmlStructuredError),
          prevStructuredCtx_(xmlStructuredErrorContext),
          prevGeneric_(xmlGenericError),
          prevGenericCtx_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(this, &XmlErrorCollector::OnError);
        xmlSetGenericErrorFunc(nullptr, &XmlErrorCollector::Silence);
    }
    ~XmlErrorCollector() {
        xmlSetStructuredErrorFunc(prevStructuredCtx_, prevStructured_);
        xmlSetGenericErrorFunc(prevGenericCtx_, prevGeneric_);
    }
    XmlErrorCollector(const XmlErrorCollector&) = delete;
    XmlErrorCollector& operator=(const XmlErrorCollector&) = delete;

    // One line per error: libxml2's message without its trailing line break.
    const std::vector<std::string>& Errors() const noexcept { return errors_; }
    bool Empty() const noexcept { return errors_.empty(); }
    // All messages joined with "; ".
    std::string Text() const {
        std::string out;
        for (const auto& e : errors_) {
            if (!out.empty()) out += "; ";
            out += e;
        }
        return out;
    }
    void Clear() noexcept { errors_.clear(); }
    void Add(std::string message) { errors_.push_back(std::move(message)); }

    // Usable as the structured handler of a schema parser or validation context.
    static void OnError(void* ctx, xmlError* error) {
        if (ctx == nullptr || error == nullptr) return;
        std::string msg = error->message ? error->message : "";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
        if (error->line > 0) msg = "line " + std::to_string(error->line) + ": " + msg;
        static_cast<XmlErrorCollector*>(ctx)->errors_.push_back(std::move(msg));
    }

private:
    static void Silence(void*, const char*, ...) {}

    std::vector<std::string> errors_;
    xmlStructuredErrorFunc prevStructured_;
    void* prevStructuredCtx_;
    xmlGenericErrorFunc prevGeneric_;
    void* prevGenericCtx_;
};

// Parses a document from memory with kSafeXmlParseOptions; errors go to `errors` (the
// collector is active on this thread while it lives). A document whose DTD declares
// entities is refused.
inline XmlDocPtr ParseXmlMemory(std::string_view bytes, XmlErrorCollector& errors,
                                const char* url = nullptr, int extraOptions = 0) {
    XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url, nullptr,
                                kSafeXmlParseOptions | extraOptions));
    if (DeclaresDtdEntities(doc.get())) {
        errors.Add(kDtdEntitiesRefused);
        doc.reset();
    }
    return doc;
}

}  // namespace qo::platform
