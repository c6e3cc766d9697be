/*
 * Checks that the file limits on XSLT work apply only inside a preview scope. A small stylesheet
 * pulls a local file in through document(), and the text of that file shows up in the output only
 * if libxslt was allowed to load it. The same helper runs with and without the scope.
 */
#include "formmodel/preview/xml_library.h"

#include <gtest/gtest.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "formmodel/preview/preview_engine.h"
#include "tests/formmodel/preview/preview_test_support.h"

namespace qo::formmodel::test {
namespace {

using XmlLibraryTest = PreviewTest;

// What libxslt does with a local file outside the preview's folders, inside and outside
// preview work.
std::string ReadThrough(const fs::path& file, bool asPreview) {
    const std::string xsl =
        Stylesheet("<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" +
                   file.string() + "')\"/></p></xsl:template>");
    platform::XmlDocPtr xslDoc(
        xmlReadMemory(xsl.data(), static_cast<int>(xsl.size()), nullptr, nullptr, XML_PARSE_NONET));
    // The stylesheet takes over its document, hence release(); xsltFreeStylesheet later frees
    // both.
    xsltStylesheet* style = xsltParseStylesheetDoc(xslDoc.release());
    platform::XmlDocPtr doc(xmlReadMemory("<a/>", 4, nullptr, nullptr, XML_PARSE_NONET));
    // The scope must be open before the transformation, because document() loads its file while
    // the stylesheet is being applied.
    std::unique_ptr<TPreviewScope> scope;
    if (asPreview) scope = std::make_unique<TPreviewScope>();
    platform::XmlDocPtr result(xsltApplyStylesheet(style, doc.get(), nullptr));
    xmlChar* text = nullptr;
    int size = 0;
    if (result) xsltSaveResultToString(&text, &size, result.get(), style);
    platform::XmlCharPtr owned(text);
    xsltFreeStylesheet(style);
    return owned ? std::string(platform::FromXmlChar(owned.get()), size) : std::string();
}

TEST_F(XmlLibraryTest, LimitsHoldForPreviewWorkOnly) {
    auto preview = MakePreview();  // the engine exists meanwhile
    const fs::path outside = dir.Write("poza/dane.xml", "<d>POZA</d>");
    const fs::path inside = dir.Write("bufor/dane.xml", "<d>BUFOR</d>");
    // This run proves that the file is readable at all; otherwise the missing text in the next
    // check would prove nothing.
    EXPECT_NE(ReadThrough(outside, false).find("POZA"), std::string::npos);
    EXPECT_EQ(ReadThrough(outside, true).find("POZA"), std::string::npos);
    EXPECT_NE(ReadThrough(inside, true).find("BUFOR"), std::string::npos);
}

}  // namespace
}  // namespace qo::formmodel::test
