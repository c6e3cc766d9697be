/*
 * Holds a libxml2 tree in an owning object and offers free functions that read and extend its
 * nodes. Both load methods pass the parser's result through one gate, which gives back an owned
 * document or throws, and the member is assigned after that, so a failed load keeps the previous
 * tree. Text output goes the other way: the tree is serialised to one UTF-8 string, and the line
 * list is cut from it. The node pointers handed out belong to the tree and dangle once it is
 * replaced or destroyed.
 */
#include "formmodel/xsd/xml_document.h"

#include <stdexcept>

namespace qo::formmodel {

using platform::FromXmlChar;
using platform::ToXmlChar;

namespace {

platform::XmlDocPtr ParseOrThrow(xmlDoc* parsed, const platform::XmlErrorCollector& errors) {
    // Ownership is taken before the checks, so the tree is freed on both throws.
    platform::XmlDocPtr doc(parsed);
    if (platform::DeclaresDtdEntities(doc.get()))
        throw std::runtime_error(platform::kDtdEntitiesRefused);
    // A tree without a root element is refused like a failed parse, so DocumentElement is non-null
    // right after a load.
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        throw std::runtime_error(errors.Empty() ? "Dokument XML jest pusty lub nieczytelny"
                                                : errors.Text());
    }
    return doc;
}

}  // namespace

void TXMLDocument::LoadFromFile(const std::filesystem::path& FileName) {
    platform::XmlErrorCollector errors;
    FDoc = ParseOrThrow(xmlReadFile(FileName.c_str(), nullptr, platform::kSafeXmlParseOptions),
                        errors);
    FXML.clear();
}

void TXMLDocument::LoadFromBytes(std::string_view Bytes, const char* Encoding) {
    platform::XmlErrorCollector errors;
    FDoc = ParseOrThrow(xmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), nullptr,
                                      Encoding, platform::kSafeXmlParseOptions),
                        errors);
    FXML.clear();
}

void TXMLDocument::Activate() {
    FDoc.reset(xmlNewDoc(ToXmlChar("1.0")));
    FXML.clear();
}

xmlNode* TXMLDocument::DocumentElement() const {
    // Null before the first load, and also after Activate until a root is added.
    return FDoc ? xmlDocGetRootElement(FDoc.get()) : nullptr;
}

std::string TXMLDocument::SaveToString() const {
    if (!FDoc) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(FDoc.get(), &mem, &size, "UTF-8", 0);
    // libxml2 allocates the buffer, so the handle must free it; a failed dump leaves mem null and
    // yields an empty string.
    platform::XmlCharPtr owned(mem);
    return owned ? std::string(FromXmlChar(owned.get()), static_cast<std::size_t>(size))
                 : std::string();
}

// Rebuilt on each call in the same member, so a reference kept from an earlier call shows the new
// lines.
const std::vector<std::string>& TXMLDocument::XML() {
    FXML.clear();
    const std::string text = SaveToString();
    std::size_t start = 0;
    // "a\r\nb\n" gives "a" and "b": the final line break adds no empty line, while an empty line
    // in the middle is kept.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FXML.push_back(std::move(line));
        start = end + 1;
    }
    return FXML;
}

bool IsElement(const xmlNode* Node) { return Node && Node->type == XML_ELEMENT_NODE; }

std::string NodeName(const xmlNode* Node) {
    if (!Node || !Node->name) return {};
    if (Node->type == XML_COMMENT_NODE) return "#comment";
    if (Node->type == XML_TEXT_NODE) return "#text";
    std::string name = FromXmlChar(Node->name);
    if (Node->type == XML_ELEMENT_NODE && Node->ns && Node->ns->prefix) {
        name = std::string(FromXmlChar(Node->ns->prefix)) + ":" + name;
    }
    return name;
}

bool HasAttribute(const xmlNode* Node, const char* Name) {
    return IsElement(Node) && xmlHasProp(Node, ToXmlChar(Name)) != nullptr;
}

std::string Attribute(const xmlNode* Node, const char* Name) {
    if (!IsElement(Node)) return {};
    // An absent and an empty attribute look alike here; HasAttribute tells them apart.
    return platform::TakeXmlString(xmlGetProp(Node, ToXmlChar(Name)));
}

std::string NodeText(const xmlNode* Node) {
    return Node ? platform::TakeXmlString(xmlNodeGetContent(Node)) : std::string();
}

xmlNode* FirstChildElement(const xmlNode* Node) {
    if (!Node) return nullptr;
    for (xmlNode* c = Node->children; c; c = c->next)
        if (IsElement(c)) return c;
    return nullptr;
}

xmlNode* NextSiblingElement(const xmlNode* Node) {
    for (xmlNode* c = Node ? Node->next : nullptr; c; c = c->next)
        if (IsElement(c)) return c;
    return nullptr;
}

// Compares the qualified name, so "element" does not find "xsd:element".
xmlNode* ChildElement(const xmlNode* Node, std::string_view Name) {
    for (xmlNode* c = FirstChildElement(Node); c; c = NextSiblingElement(c))
        if (NodeName(c) == Name) return c;
    return nullptr;
}

xmlNode* AddChildElement(xmlNode* Parent, std::string_view Name) {
    const std::string name(Name);
    // Given no namespace, xmlNewChild lets the child inherit the parent's, which NodeName then
    // shows as a prefix.
    return xmlNewChild(Parent, nullptr, ToXmlChar(name.c_str()), nullptr);
}

void SetAttribute(xmlNode* Node, std::string_view Name, std::string_view Value) {
    // The copies supply the terminating zero that a string_view lacks.
    const std::string name(Name), value(Value);
    xmlSetProp(Node, ToXmlChar(name.c_str()), ToXmlChar(value.c_str()));
}

void SetText(xmlNode* Node, std::string_view Text) {
    const std::string text(Text);
    // xmlNodeAddContent escapes the text; xmlNodeSetContent would read entities.
    xmlNodeAddContent(Node, ToXmlChar(text.c_str()));
}

}  // namespace qo::formmodel
