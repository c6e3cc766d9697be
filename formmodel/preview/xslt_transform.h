#pragma once

#include <functional>
#include <string>

namespace qo::formmodel {

class TPreviewEngine;

// The stylesheet used when none is named: copies the document, drops every element without
// child nodes, writes indented XML 1.0 in UTF-8 with its declaration.
extern const char* const kBuiltInStylesheet;

struct TTransformRequest {
    std::string XML;
    std::string XslText;  // stylesheet text from the resources; used when not empty
    std::string XslPath;  // stylesheet file; empty for the built-in stylesheet
    bool SaveResToFile = false;
};

// Applies the stylesheet to the XML on the calling thread. True with the result text in `out`;
// on failure the lines go to the engine's error list, topped by the failed stylesheet's line.
bool TransformXml(TPreviewEngine& engine, const TTransformRequest& request, std::string& out,
                  const std::function<bool()>& cancelled);

// Whether the file looks like a stylesheet (the UTF-8 XML declaration and "xsl:stylesheet"). A
// file that does not is reported and, when `mayDelete`, deleted; a missing file fails quietly.
bool CheckStylesheetFile(TPreviewEngine& engine, const std::string& path, bool mayDelete);

}  // namespace qo::formmodel
