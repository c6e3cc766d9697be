/*
 * Checks XML text against uniqueness constraints by running their XPath selectors and fields
 * through libxml2, and separately matches a string against a schema pattern. PrepareUniqueDocument
 * first produces both the document text and the flag telling whether that text is the element
 * itself or a wrapped fragment; CheckUniqueValues needs the two together, because the flag decides
 * how selectors are rewritten. It then parses the text once and, for each constraint, selects the
 * elements and has FindRepetition compare their field values. Each XPath evaluation gets a fresh
 * context with the namespace list registered anew, so nothing carries over between expressions.
 */
#include "formmodel/xsd/xsd_unique_check.h"

#include <set>
#include <stdexcept>
#include <typeinfo>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_nodes.h"
#include "platform/codepage.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

using platform::FromXmlChar;
using platform::ToXmlChar;
using platform::Trim;

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Selectors of an inner element search the whole wrapped copy of the document element.
std::string PrepareSelector(const std::string& selector, bool isDocumentElement) {
    // Each alternative of a union needs its own prefix, since XPath applies a leading "//" only to
    // the path it starts. For a wrapped fragment, "item|part" becomes "//item|//part"; for the
    // document element it stays relative to the root.
    std::string s = Trim(selector);
    if (isDocumentElement || StartsWith(s, ".//") || StartsWith(s, "//")) return s;
    if (s.find('|') == std::string::npos) return "//" + s;
    std::string out = "//";
    for (char ch : s) {
        out += ch;
        if (ch == '|') out += "//";
    }
    return out;
}

// Prefix and local name as written in the document, used for message text only; the namespace URI
// is not looked at.
std::string QualifiedName(const xmlNode* node) {
    const std::string local = node->name ? FromXmlChar(node->name) : "";
    if (node->ns && node->ns->prefix)
        return std::string(FromXmlChar(node->ns->prefix)) + ":" + local;
    return local;
}

// Text of an element's direct text children, or an attribute's value.
std::string FieldText(xmlNode* node) {
    if (node->type == XML_ATTRIBUTE_NODE) return platform::TakeXmlString(xmlNodeGetContent(node));
    // Text inside nested elements is left out: an element holding "x", a child with "y", then "z"
    // gives "xz".
    std::string text;
    for (xmlNode* c = node->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            text += FromXmlChar(c->content);
    return text;
}

// Evaluates Expression with Node as the context node; null when anything fails.
platform::XmlXPathObjectPtr Evaluate(xmlDoc* doc, xmlNode* node, const std::string& expression,
                                     const std::string& nsList) {
    platform::XmlXPathContextPtr ctx(xmlXPathNewContext(doc));
    if (!ctx) return nullptr;
    // Relative paths start here: the root for selectors, the selected element for fields.
    ctx->node = node;
    if (!nsList.empty() && RegisterXPathNamespaces(ctx.get(), nsList) != 0) return nullptr;
    return platform::XmlXPathObjectPtr(
        xmlXPathEvalExpression(ToXmlChar(expression.c_str()), ctx.get()));
}

// The description of the first repeated tuple among the selected nodes; empty when none.
std::string FindRepetition(xmlDoc* doc, xmlNodeSet* selected, const TXSDUnique& unique,
                           const std::string& nsList) {
    // Holds the tuples met so far for this one constraint, so equal values under different
    // constraints never clash.
    std::set<std::string> seen;
    const auto& fields = unique.FFields;
    for (int k = 0; k < selected->nodeNr; ++k) {
        xmlNode* element = selected->nodeTab[k];
        if (!element || element->type != XML_ELEMENT_NODE) continue;
        std::string values, fieldName;
        std::size_t count = 0;
        bool dropped = false;
        for (const auto& field : fields) {
            auto result = Evaluate(doc, element, field, nsList);
            if (!result || result->type != XPATH_NODESET) {
                dropped = true;
                break;
            }
            xmlNodeSet* set = result->nodesetval;
            for (int r = 0; set && r < set->nodeNr; ++r) {
                xmlNode* n = set->nodeTab[r];
                if (!n || (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)) continue;
                fieldName = QualifiedName(n);
                const std::string text = Trim(FieldText(n));
                // A blank value is not counted, so the count check below leaves out an element
                // with a missing or blank field instead of reporting it as a repetition.
                if (text.empty()) continue;
                if (!values.empty()) values += "; ";
                // Upper-casing makes the comparison ignore case: "ab1" and "AB1" count as the same
                // value.
                values += platform::AnsiUpperCase(text);
                ++count;
            }
        }
        // Only complete tuples are compared. With two fields, values "x" and "y" give count 2 and
        // the tuple "[X; Y]"; if the second field finds nothing, count is 1 and the element is
        // skipped.
        if (dropped || values.empty() || count != fields.size()) continue;
        const std::string tuple = "[" + values + "]";
        if (seen.insert(tuple).second) continue;
        const std::string name = QualifiedName(element);
        // fieldName is the last node a field matched, so with several fields only that one is
        // named. When the field is the element itself, as with ".", the names are equal and the
        // shorter message is used.
        if (name != fieldName) return "Elemet: " + name + "->" + fieldName + " Wartość: " + tuple;
        return "Elemet: " + name + " Wartość: " + tuple;
    }
    return {};
}

}  // namespace

// Returns 1 when the whole Text matches, 0 when it does not, and a negative value when the pattern
// is empty, not UTF-8 or does not compile, or when matching itself fails. Callers must therefore
// not treat the result as a plain boolean.
int MatchXsdPattern(const std::string& Pattern, const std::string& Text) {
    // libxml2's regular expressions read UTF-8 only; other bytes can make the compiler run
    // away with memory.
    if (Pattern.empty() || !platform::IsValidUtf8(Pattern)) return -1;
    if (!platform::IsValidUtf8(Text)) return 0;
    platform::XmlErrorCollector errors;  // compile errors are answered by the result alone
    platform::XmlRegexpPtr re(xmlRegexpCompile(ToXmlChar(Pattern.c_str())));
    if (!re) return -1;
    return xmlRegexpExec(re.get(), ToXmlChar(Text.c_str()));
}

// With a null Node, Document comes back empty and IsDocumentElement keeps the caller's value;
// CheckUniqueValues then passes, as it has nothing to examine.
void PrepareUniqueDocument(const std::string& XmlText, const TXSDClass* Node,
                           bool& IsDocumentElement, std::string& Document) {
    Document.clear();
    if (!Node) return;
    const std::string declaration(kUniqueXmlDeclaration);
    // typeid compares the exact dynamic type, so a class derived from TXSDElement would take the
    // wrapping branch below.
    if (typeid(*Node) == typeid(TXSDElement)) {
        if (XmlText.find(R"(<?xml version="1.0")") == std::string::npos) Document = declaration;
        Document += XmlText;
        IsDocumentElement = true;
        return;
    }
    if (XmlText.find(declaration) == std::string::npos) Document = declaration;
    const TXSDElement* root = Node->FXSDXML ? Node->FXSDXML->DocumentElement() : nullptr;
    const std::string name = root ? root->FGetValueName : std::string();
    const std::string attributes = root ? root->FxmlAtr : std::string();
    // XmlText is put inside a rebuilt document element, which gives the fragment a single root.
    // The attribute text is repeated in the start tag, so any namespace prefixes declared there
    // stay bound within XmlText.
    Document += "<" + name + " " + attributes + ">" + XmlText + "</" + name + ">";
    IsDocumentElement = false;
}

// Returns true when no constraint is violated, and also when there are no constraints or no
// document. On false, Message holds either the repetitions found or, after a leading space, the
// text of an exception, so a document that cannot be parsed counts as a failed check.
bool CheckUniqueValues(const TXSDUniqueListInternal& Uniques, const std::string& NsList,
                       const std::string& Document, std::string& Message, bool IsDocumentElement) {
    Message.clear();
    if (Uniques.Count() == 0 || Document.empty()) return true;
    try {
        xmlInitParser();
        platform::XmlErrorCollector errors;
        platform::XmlDocPtr doc = platform::ParseXmlMemory(Document, errors);
        xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        if (!root) {
            throw std::runtime_error(
                "Nie można odczytać dokumentu XML sprawdzanego na powtórzenia danych: " +
                errors.Text());
        }
        for (int k = 0; k < Uniques.Count(); ++k) {
            const TXSDUnique* unique = Uniques.Uniques(k);
            if (!unique) continue;
            const std::string selector = PrepareSelector(unique->FSelector, IsDocumentElement);
            auto selected = Evaluate(doc.get(), root, selector, NsList);
            // A selector that cannot be evaluated, gives something other than nodes or selects
            // nothing puts no demand on the document, so its constraint is passed over without a
            // message.
            if (!selected || selected->type != XPATH_NODESET || !selected->nodesetval ||
                selected->nodesetval->nodeNr == 0)
                continue;
            const std::string description =
                FindRepetition(doc.get(), selected->nodesetval, *unique, NsList);
            if (description.empty()) continue;
            // FindRepetition stops at the first repeated tuple, so Message gets at most one line
            // for each constraint.
            if (!Message.empty()) Message += "\r\n";
            Message += "UniqueName: " + unique->FName + " " + description;
        }
    } catch (const std::exception& e) {
        Message += " ";
        Message += e.what();
        return false;
    }
    return Message.empty();
}

// Reads space-separated prefix=uri pairs and returns 0, or -1 at the first entry without "=" or
// refused by libxml2. Pairs before the failing one stay registered, so the context should be
// dropped on failure, as Evaluate does.
int RegisterXPathNamespaces(xmlXPathContext* Context, std::string_view NsList) {
    std::size_t pos = 0;
    while (pos < NsList.size()) {
        if (NsList[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t eq = NsList.find('=', pos);
        if (eq == std::string_view::npos) return -1;
        // Only the first "=" splits a pair and the URI runs to the next space, so "a=urn:x?k=1
        // b=urn:y" binds a to "urn:x?k=1" and b to "urn:y".
        std::size_t end = NsList.find(' ', eq + 1);
        if (end == std::string_view::npos) end = NsList.size();
        const std::string prefix(NsList.substr(pos, eq - pos));
        const std::string uri(NsList.substr(eq + 1, end - eq - 1));
        if (xmlXPathRegisterNs(Context, ToXmlChar(prefix.c_str()), ToXmlChar(uri.c_str())) != 0)
            return -1;
        pos = end;
    }
    return 0;
}

}  // namespace qo::formmodel
