#include "formmodel/preview/xslt_transform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <libxml/xinclude.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "formmodel/preview/preview_engine.h"
#include "formmodel/preview/xml_library.h"
#include "lib/str_replace.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

namespace {

namespace fs = std::filesystem;

// Substitute entities, load external DTDs, default DTD attributes, no CDATA nodes.
constexpr int kXIncludeOptions = 16398 | XML_PARSE_NONET;
constexpr int kTransformParseOptions = 128 | XML_PARSE_NONET;

struct StylesheetDeleter {
    void operator()(xsltStylesheet* p) const noexcept { xsltFreeStylesheet(p); }
};
struct TransformContextDeleter {
    void operator()(xsltTransformContext* p) const noexcept { xsltFreeTransformContext(p); }
};

platform::XmlDocPtr ReadMemory(const std::string& text, int options) {
    return platform::XmlDocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                             nullptr, options | XML_PARSE_NONET));
}

std::string ResultFileName(const TPreviewEngine& engine, const std::string& xslPath) {
    fs::path name = fs::path(lib::ReplaceAll(xslPath, "_xsl", ".xsl")).filename();
    name.replace_extension(".htm");
    return engine.BufferDir() + name.string();
}

bool Run(const TTransformRequest& request, std::string& out, const std::function<bool()>& cancelled,
         const std::string& resultFile) {
    if (cancelled()) return false;
    platform::XmlDocPtr doc = ReadMemory(request.XML, XML_PARSE_RECOVER);
    if (!doc) return false;
    xmlXIncludeProcessFlags(doc.get(), kXIncludeOptions);

    platform::XmlDocPtr xslDoc;
    if (!request.XslText.empty())
        xslDoc = ReadMemory(request.XslText, 0);
    else if (!request.XslPath.empty())
        xslDoc.reset(xmlReadFile(request.XslPath.c_str(), nullptr, XML_PARSE_NONET));
    else
        xslDoc = ReadMemory(kBuiltInStylesheet, XML_PARSE_RECOVER);
    if (!xslDoc || cancelled()) return false;
    xmlXIncludeProcessFlags(xslDoc.get(), kXIncludeOptions);
    std::unique_ptr<xsltStylesheet, StylesheetDeleter> style(xsltParseStylesheetDoc(xslDoc.get()));
    if (!style) return false;
    xslDoc.release();  // the stylesheet owns its document now
    if (cancelled()) return false;

    std::unique_ptr<xsltTransformContext, TransformContextDeleter> ctxt(
        xsltNewTransformContext(style.get(), doc.get()));
    if (!ctxt) return false;
    xsltSetCtxtParseOptions(ctxt.get(), kTransformParseOptions);
    xsltSetCtxtSecurityPrefs(PreviewSecurityPrefs(), ctxt.get());
    ctxt->maxTemplateDepth = kMaxTemplateDepth;
    platform::XmlDocPtr result(
        xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, ctxt.get()));
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        return false;
    if (!resultFile.empty())
        xsltSaveResultToFilename(resultFile.c_str(), result.get(), style.get(), 0);
    xmlChar* text = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&text, &size, result.get(), style.get()) == 0 && text != nullptr) {
        platform::XmlCharPtr owned(text);
        out.assign(platform::FromXmlChar(owned.get()), static_cast<std::size_t>(size));
    }
    std::error_code ec;
    return !out.empty() && (resultFile.empty() || fs::exists(resultFile, ec));
}

}  // namespace

const char* const kBuiltInStylesheet =
    R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" version="1.0" encoding="UTF-8" omit-xml-declaration="no" indent="yes"/>
  <xsl:template match="@*|node()">
    <xsl:copy>
      <xsl:apply-templates select="@*|node()"/>
    </xsl:copy>
  </xsl:template>
  <xsl:template match="*[not(node())]"/>
</xsl:stylesheet>
)XSL";

bool TransformXml(TPreviewEngine& engine, const TTransformRequest& request, std::string& out,
                  const std::function<bool()>& cancelled) {
    EnsureXmlLibrary();
    TPreviewScope scope;
    out.clear();
    std::string resultFile;
    if (request.SaveResToFile) {
        resultFile = ResultFileName(engine, request.XslPath);
        std::error_code ec;
        fs::remove(resultFile, ec);
    }
    const bool ok = Run(request, out, cancelled, resultFile);
    if (!ok && !cancelled())
        engine.InsertError("<p><font color=\"red\">Błąd transformacji XSLT pliku:</font><br> " +
                           request.XslPath + "</p>");
    return ok;
}

bool CheckStylesheetFile(TPreviewEngine& engine, const std::string& path, bool mayDelete) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") != std::string::npos &&
        text.find("xsl:stylesheet") != std::string::npos)
        return true;
    engine.AddError("Nieprawidłowy format arkusza xsl.<br>");
    file.close();
    std::error_code ec;
    if (mayDelete) fs::remove(path, ec);
    return false;
}

}  // namespace qo::formmodel
