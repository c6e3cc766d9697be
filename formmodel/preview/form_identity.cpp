/*
 * Works out which form an XML declaration belongs to and what its schema and stylesheet are
 * called, both online and on disk. ReadFormIdentity collects the namespaces, then queries the tree
 * by XPath for the form code, system code and schema version; those three feed FormFileNames.
 * FindFolderLinks picks the two addresses out of a folder page, and CacheFileName turns an address
 * into a local file name. The functions keep no state between calls, and problems in reading the
 * identity are reported as text lines in the caller's list.
 */
#include "formmodel/preview/form_identity.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <libxml/xmlreader.h>

#include "lib/folders.h"
#include "lib/str_replace.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

namespace {

using platform::FromXmlChar;
using platform::ToXmlChar;

// XPath needs a prefix for a root in the default namespace.
constexpr const char* kDefaultNsPrefix = "qo_default_ns";

// Lets unique_ptr release the reader on each way out of ReadKodUS.
struct XmlReaderDeleter {
    void operator()(xmlTextReader* p) const noexcept { xmlFreeTextReader(p); }
};

// Line breaks come out as CR LF. Existing pairs are first reduced to LF, since otherwise "a\r\nb"
// would become "a\r\r\nb".
std::string NodeText(xmlNode* node) {
    std::string text = platform::TakeXmlString(xmlNodeGetContent(node));
    return lib::ReplaceAll(lib::ReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

// xmlGetProp matches the local name whatever the attribute's namespace.
std::string Attribute(xmlNode* node, const char* name) {
    return platform::TakeXmlString(xmlGetProp(node, ToXmlChar(name)));
}

void AddNamespace(std::vector<std::string>& list, const xmlNs* ns) {
    const std::string line =
        std::string(ns->prefix ? FromXmlChar(ns->prefix) : "") + "=" + FromXmlChar(ns->href);
    if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(line);
}

// The nodes the expression finds, with every collected namespace registered; false when a
// prefix could not be registered.
bool FindNodes(xmlDoc* doc, const std::vector<std::string>& nsList, const std::string& rootHref,
               const std::string& expression, std::vector<xmlNode*>& nodes,
               std::vector<std::string>& errors) {
    platform::XmlXPathContextPtr ctx(xmlXPathNewContext(doc));
    if (!ctx) return false;
    // Relative paths start at the document node, so ".//" can match the root element too.
    ctx->node = reinterpret_cast<xmlNode*>(doc);
    for (const std::string& line : nsList) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) break;
        const std::string prefix = line.substr(0, eq);
        const std::string href = line.substr(eq + 1);
        if (prefix.empty()) continue;  // the default namespace goes in under its own prefix
        if (xmlXPathRegisterNs(ctx.get(), ToXmlChar(prefix.c_str()), ToXmlChar(href.c_str())) !=
            0) {
            errors.push_back("Błąd rejestracji przestrzeni nazw:<br>prefix=\"" + prefix +
                             " href=\"" + href + "\"<br>");
            return false;
        }
    }
    // Gives unprefixed elements of the root's namespace a name that XPath can use, because XPath
    // 1.0 takes a name without a prefix to mean no namespace.
    if (!rootHref.empty())
        xmlXPathRegisterNs(ctx.get(), ToXmlChar(kDefaultNsPrefix), ToXmlChar(rootHref.c_str()));
    platform::XmlXPathObjectPtr result(
        xmlXPathEvalExpression(ToXmlChar(expression.c_str()), ctx.get()));
    // A failed evaluation or a result of another kind adds nothing and still returns true, so the
    // caller sees it as no match. Matches are appended, which is why a caller reusing the vector
    // clears it first. The nodes belong to the document and must not outlive it.
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.push_back(result->nodesetval->nodeTab[i]);
    return true;
}

// Turning both kinds of slash into "-" keeps the name a single path component. Inner blanks go
// too: "A/B (2)" becomes "A-B(2)".
std::string CleanBaseName(std::string_view text) {
    std::string name = platform::Trim(text);
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

// The length is compared first, because the subtraction below would wrap for a text shorter than
// the tail.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           platform::SameText(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

TFormIdentity ReadFormIdentity(xmlDoc* doc, std::vector<std::string>& errors) {
    TFormIdentity id;
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (root == nullptr) {
        errors.push_back("Nieprawidłowa struktura pliku xml, niednaleziono głównego elementu.<br>");
        return id;
    }
    for (const xmlNs* ns = root->nsDef; ns != nullptr; ns = ns->next) AddNamespace(id.NsList, ns);
    // The array from xmlGetNsList ends with a null entry and has to be freed, but the namespaces
    // it points to belong to the document.
    if (xmlNs** inScope = xmlGetNsList(doc, root)) {
        for (xmlNs** ns = inScope; *ns != nullptr; ++ns) AddNamespace(id.NsList, *ns);
        xmlFree(inScope);
    }
    if (root->ns != nullptr && root->ns->href != nullptr) id.Href = FromXmlChar(root->ns->href);
    const std::string rootName = FromXmlChar(root->name);
    // Only a root called POTWIERDZENIE, in any letter case, may do without a namespace.
    if (id.Href.empty() && platform::UpperCase(rootName) != "POTWIERDZENIE") {
        errors.push_back("W pliku xml nie odnaleziono lokalizacji URL schematów xls, xsd.<br>");
        return id;
    }
    std::string prefix = root->ns && root->ns->prefix ? FromXmlChar(root->ns->prefix) : "";
    if (prefix.empty() && !id.Href.empty()) prefix = kDefaultNsPrefix;
    // A root written as p:X gives ".//p:", one in a default namespace ".//qo_default_ns:", and one
    // without a namespace plain ".//".
    const std::string step = prefix.empty() ? ".//" : ".//" + prefix + ":";

    std::vector<xmlNode*> nodes;
    if (!FindNodes(doc, id.NsList, id.Href, step + "KodFormularza", nodes, errors)) return id;
    // The codes are taken only from a single match. Several matches leave them empty, and Ok
    // false, without adding a line.
    if (nodes.size() == 1) {
        id.KodFormularza = NodeText(nodes[0]);
        id.KodSystemowy = Attribute(nodes[0], "kodSystemowy");
        id.WersjaSchemy = Attribute(nodes[0], "wersjaSchemy");
    } else if (nodes.empty()) {
        errors.push_back("W pliku xml nie odnaleziono artybutu \"KodFormularza\".<br>");
    }
    // Fallback for a form code that has no system code attribute: code "ABC" with variant "3"
    // gives "ABC (3)". The schema version stays as it was read.
    if (id.KodSystemowy.empty() && !id.KodFormularza.empty()) {
        nodes.clear();
        if (FindNodes(doc, id.NsList, id.Href, step + "WariantFormularza", nodes, errors) &&
            nodes.size() == 1) {
            const std::string variant = NodeText(nodes[0]);
            if (!variant.empty()) id.KodSystemowy = id.KodFormularza + " (" + variant + ")";
        }
    }
    id.Ok = !id.KodSystemowy.empty();
    return id;
}

// Pulls nodes one at a time instead of building a tree, so a large document costs no more than its
// beginning.
std::string ReadKodUS(std::string_view xml) {
    std::unique_ptr<xmlTextReader, XmlReaderDeleter> reader(xmlReaderForMemory(
        xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
        platform::kSafeXmlParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader) return {};
    bool inHeader = false;
    // The limit counts node events, with whitespace and end tags among them, not just elements.
    // The end of the text and a parse error both stop the loop.
    for (int n = 0; n < 100 && xmlTextReaderRead(reader.get()) == 1; ++n) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        const xmlChar* local = xmlTextReaderConstLocalName(reader.get());
        const std::string name = platform::UpperCase(local ? FromXmlChar(local) : "");
        if (name == "NAGLOWEK") inHeader = true;
        if (inHeader && name == "KODURZEDU")
            return platform::TakeXmlString(xmlTextReaderReadString(reader.get()));
    }
    return {};
}

TFormFileNames FormFileNames(std::string_view kodFormularza, std::string_view kodSystemowy,
                             std::string_view wersjaSchemy, platform::TDateTime now) {
    std::string system(kodSystemowy);
    if (system.empty()) system = platform::FormatDateTime("yyyy-MM-dd hhnnss", now) + "_tmp";
    std::string version(wersjaSchemy);
    if (version.empty()) {
        version = "_v0-0";
    } else {
        // "1-0" becomes "_v1-0", and "v1-0" becomes "_v1-0" as well; a "v" anywhere in the text is
        // enough to leave it unprefixed.
        if (version.find('v') == std::string::npos) version = "v" + version;
        version = "_" + version;
    }
    TFormFileNames names;
    const std::string base = CleanBaseName(system + version);
    names.xsl_FileName = base + ".xsl";
    names.xsd_FileName = base + ".xsd";
    names.xsd_FileName1 = kodFormularza.empty()
                              ? names.xsd_FileName
                              : CleanBaseName(std::string(kodFormularza) + version) + ".xsd";
    return names;
}

std::string NormalizeAddress(std::string_view url) {
    constexpr std::string_view kHttp = "http://";
    if (url.substr(0, kHttp.size()) != kHttp) return std::string(url);
    return std::string(kHttp) + lib::ReplaceAll(url.substr(kHttp.size()), "//", "/");
}

TFolderLinks FindFolderLinks(std::string_view page, std::string_view folderAddress) {
    TFolderLinks links;
    std::string folder(folderAddress);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::size_t start = 0;
    while (start < page.size() && (links.xsd_URL.empty() || links.xsl_URL.empty())) {
        std::size_t end = page.find('\n', start);
        if (end == std::string_view::npos) end = page.size();
        const std::string_view line = page.substr(start, end - start);
        start = end + 1;
        // A line is examined only if it holds at least one link of an accepted kind; the inner
        // loop then tests each link on it.
        if (line.find("href=\"http://") == std::string_view::npos &&
            line.find("href=\"./") == std::string_view::npos)
            continue;
        for (std::size_t at = line.find("href=\""); at != std::string_view::npos;
             at = line.find("href=\"", at + 1)) {
            // Six is the length of href=" so this is the first character of the address.
            const std::size_t from = at + 6;
            const std::size_t close = line.find('"', from);
            if (close == std::string_view::npos) break;
            std::string link(line.substr(from, close - from));
            if (link.rfind("./", 0) == 0)
                link = folder + link.substr(2);
            else if (link.rfind("http://", 0) != 0)
                continue;
            // The first match of each kind wins, and the outer loop ends once both are known.
            if (links.xsd_URL.empty() && EndsWithNoCase(link, ".xsd")) links.xsd_URL = link;
            if (links.xsl_URL.empty() && EndsWithNoCase(link, ".xsl")) links.xsl_URL = link;
        }
    }
    links.xsd_URL = NormalizeAddress(links.xsd_URL);
    links.xsl_URL = NormalizeAddress(links.xsl_URL);
    return links;
}

std::string LastSegment(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    const std::string segment(slash == std::string_view::npos ? url : url.substr(slash + 1));
    if (segment.empty() || segment == "." || segment == "..") return {};
    return lib::ReplaceInvalidFileNameChars(segment);
}

std::string CacheFileName(std::string_view url) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The unsigned char stops bytes from 0x80 up being sign-extended into the hash; the
    // multiplication wraps modulo 2^64, as the algorithm expects.
    for (unsigned char c : url) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hexadecimal digits and the terminating zero.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    const std::string segment = LastSegment(url);
    return std::string(digest) + "_" + (segment.empty() ? "index" : segment);
}

}  // namespace qo::formmodel
