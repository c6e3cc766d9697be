#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_handles.h"

namespace qo::formmodel {

// An XML document of the form model: parsed without network access or entity
// loading; a parse failure, or a DTD that declares entities, throws std::runtime_error
// with libxml2's messages.
class TXMLDocument {
public:
    TXMLDocument() = default;

    void LoadFromFile(const std::filesystem::path& FileName);
    // Encoding, when given, overrides the document's own declaration.
    void LoadFromBytes(std::string_view Bytes, const char* Encoding = nullptr);
    // An empty document with version "1.0" (encoding is given when saving).
    void Activate();

    bool Active() const { return FDoc != nullptr; }
    xmlDoc* Doc() const { return FDoc.get(); }
    xmlNode* DocumentElement() const;
    // The document serialised as UTF-8, split into lines.
    const std::vector<std::string>& XML();
    // The document serialised as UTF-8.
    std::string SaveToString() const;

private:
    platform::XmlDocPtr FDoc;
    std::vector<std::string> FXML;
};

// Small DOM helpers shared by the schema walk and the saved-model code.
bool IsElement(const xmlNode* Node);
std::string NodeName(const xmlNode* Node);  // qualified name as written ("xsd:element")
bool HasAttribute(const xmlNode* Node, const char* Name);
std::string Attribute(const xmlNode* Node, const char* Name);  // "" when absent
std::string NodeText(const xmlNode* Node);
xmlNode* FirstChildElement(const xmlNode* Node);
xmlNode* NextSiblingElement(const xmlNode* Node);
xmlNode* ChildElement(const xmlNode* Node, std::string_view Name);
xmlNode* AddChildElement(xmlNode* Parent, std::string_view Name);
void SetAttribute(xmlNode* Node, std::string_view Name, std::string_view Value);
void SetText(xmlNode* Node, std::string_view Text);

}  // namespace qo::formmodel
