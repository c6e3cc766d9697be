#pragma once

#include <string>
#include <string_view>

#include <libxml/xpath.h>

namespace qo::formmodel {

class TXSDClass;
class TXSDUniqueListInternal;

// The XML declaration of the documents the uniqueness check parses.
inline constexpr std::string_view kUniqueXmlDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8"?>)";

// 1 when the whole text matches the XML Schema regular expression, 0 when it does not,
// -1 for an empty pattern or one that does not compile, libxml2's negative code when the
// match itself fails.
int MatchXsdPattern(const std::string& Pattern, const std::string& Text);

// The document the constraints of Node are evaluated on: the occurrence's XML text as it
// is for the document element (IsDocumentElement true), else wrapped in a copy of the
// document element's start tag, which carries its namespace declarations.
void PrepareUniqueDocument(const std::string& XmlText, const TXSDClass* Node,
                           bool& IsDocumentElement, std::string& Document);

// True when no constraint of the list finds a repeated tuple of field values; otherwise
// Message describes the first repetition of each constraint, one "UniqueName: " line each.
// A document that cannot be parsed is a failure too. NsList holds 'prefix=uri' pairs.
bool CheckUniqueValues(const TXSDUniqueListInternal& Uniques, const std::string& NsList,
                       const std::string& Document, std::string& Message, bool IsDocumentElement);

// Registers the 'prefix=uri' pairs (separated by blanks) with the context; 0 on success,
// -1 for a pair without "=" or a registration libxml2 refuses.
int RegisterXPathNamespaces(xmlXPathContext* Context, std::string_view NsList);

}  // namespace qo::formmodel
