#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "platform/date_time.h"

namespace qo::formmodel {

// What a declaration says about its form.
struct TFormIdentity {
    std::vector<std::string> NsList;  // "prefix=address", root's declarations first
    std::string Href;                 // namespace of the root element: the publication folder
    std::string KodFormularza;
    std::string KodSystemowy;
    std::string WersjaSchemy;
    bool Ok = false;  // the system code is known
};

// Reads the identity from the document's root; the lines of what is missing go to `errors`.
TFormIdentity ReadFormIdentity(xmlDoc* doc, std::vector<std::string>& errors);

// The text of the first "KODURZEDU" element inside a "NAGLOWEK" element among the first 100
// nodes of the XML; empty when there is none.
std::string ReadKodUS(std::string_view xml);

struct TFormFileNames {
    std::string xsl_FileName;
    std::string xsd_FileName;   // by system code
    std::string xsd_FileName1;  // by form code
};

// File names of a form; an empty system code is made from `now`.
TFormFileNames FormFileNames(std::string_view kodFormularza, std::string_view kodSystemowy,
                             std::string_view wersjaSchemy, platform::TDateTime now);

// "http://a//b" -> "http://a/b": every "//" after the prefix of an http address made "/".
std::string NormalizeAddress(std::string_view url);

struct TFolderLinks {
    std::string xsd_URL;
    std::string xsl_URL;
};

// The first schema and stylesheet links of a publication folder's page, relative ones joined to
// the folder's address, both normalized.
TFolderLinks FindFolderLinks(std::string_view page, std::string_view folderAddress);

// The name under which a downloaded document is kept in the buffer folder: the address's last
// segment behind a digest of the whole address, so two addresses never share a file.
std::string CacheFileName(std::string_view url);
// The address's last path segment when it can name a file in a folder, else empty.
std::string LastSegment(std::string_view url);

}  // namespace qo::formmodel
