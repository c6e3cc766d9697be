#include <gtest/gtest.h>

#include "formmodel/preview/form_identity.h"
#include "lib/html_form.h"
#include "library/send_window.h"
#include "platform/date_time.h"
#include "platform/ui/app.h"
#include "tests/formmodel/preview/preview_test_support.h"

namespace qo::library {
namespace {

using formmodel::test::PreviewTest;
using SendWindowPreviewTest = PreviewTest;

std::string Shown(TSelectFormulToSend_Form& window) {
    return window.HTMLForm() ? window.HTMLForm()->HTML->Viewer1->Page().text : std::string();
}

void WaitForPreview(TSelectFormulToSend_Form& window) {
    platform::ui::App().Dispatch().WaitUntil([&] { return !window.LastHTML().empty(); }, 30000);
}

// A schema that takes any content of the test declaration.
constexpr const char* kAnySchema =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xs:schema "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:test\" "
    "elementFormDefault=\"qualified\"><xs:element name=\"D\"><xs:complexType><xs:sequence>"
    "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

TEST_F(SendWindowPreviewTest, FormViewGoesThroughThePreview) {
    const std::string cache = "cache/OrvikSD/preview/";
    dir.Write(cache + formmodel::test::kTestStylesheetName, formmodel::test::kPoleStylesheet);
    dir.Write(cache + formmodel::FormFileNames("T", "T (1)", "1", platform::Now()).xsd_FileName,
              kAnySchema);
    TSelectFormulToSend_Form window;
    window.ShowXMLPreview(formmodel::test::TestDeclaration());
    ASSERT_NE(window.HTMLForm(), nullptr);
    EXPECT_TRUE(window.HTMLForm()->Visible());
    EXPECT_NE(Shown(window).find("Proszę czekać. Trwa tworzenie widoku dla"), std::string::npos);
    WaitForPreview(window);
    EXPECT_NE(Shown(window).find("Pole: Zażółć"), std::string::npos) << window.LastHTML();
    // Closing the view frees it; the next preview makes a new one.
    window.HTMLForm()->Close();
    platform::ui::App().ProcessMessages();
    platform::ui::App().ProcessMessages();
    EXPECT_EQ(window.HTMLForm(), nullptr);
}

// Offline, the publication folder of the stylesheet cannot be reached.
TEST_F(SendWindowPreviewTest, UnreachableStylesheetShowsTheErrorPage) {
    TSelectFormulToSend_Form window;
    window.ShowXMLPreview(formmodel::test::TestDeclaration("http://crd.gov.pl/wzor/2025/01/01/1/"));
    WaitForPreview(window);
    EXPECT_NE(Shown(window).find("Nieprawidłowe dane xml do wykonania transformacji xslt."),
              std::string::npos)
        << window.LastHTML();
}

}  // namespace
}  // namespace qo::library
