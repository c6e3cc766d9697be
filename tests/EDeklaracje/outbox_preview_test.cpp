// The outbox window's previews: the documents page re-indents and escapes each XML, the signed
// page breaks its long lines, and both list links to every document when none is selected.

#include <string>

#include <gtest/gtest.h>

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/headless.h"
#include "platform/ui/html_view.h"

namespace qo::edeklaracje {
namespace {

using platform::ui::HtmlView;

// The list takes over the document. An empty Title makes the window use a numbered name such as
// XML 2.
void AddDocument(TXMLDataList& List, std::string Title, std::string XML,
                 std::string SignedData = "") {
    auto data = std::make_unique<TXMLData>();
    data->FTitle = std::move(Title);
    data->FXML = std::move(XML);
    data->FSignedData = std::move(SignedData);
    List.Add(std::move(data));
}

bool Has(const std::string& Html, const std::string& Part) {
    return Html.find(Part) != std::string::npos;
}

TEST(OutboxPreviewTest, DocumentsPageShowsTheXMLReindentedAndEscaped) {
    struct Case {
        const char* name;
        const char* xml;
        const char* shown;
    };
    // The indentation is made of blanks too, so it comes out as &nbsp; like the two blanks inside
    // the name. In the second case the tags do not match, so the text is only escaped, and its CR
    // LF becomes one <br>.
    const Case cases[] = {
        {"nested elements are indented", "<Deklaracja><P_1>Jan  Kowalski</P_1></Deklaracja>",
         "&lt;Deklaracja&gt;<br>&nbsp;&nbsp;&lt;P_1&gt;Jan&nbsp;&nbsp;Kowalski&lt;/P_1&gt;<br>"
         "&lt;/Deklaracja&gt;"},
        {"text that does not parse is shown as it is", "<a><b></a>\r\nx",
         "&lt;a&gt;&lt;b&gt;&lt;/a&gt;<br>x"},
    };
    for (const Case& c : cases) {
        // Everything is new for each case. The list is declared before the form, which is given
        // its address, so the form is destroyed first.
        platform::ui::HeadlessBackend backend;
        TXMLDataList list;
        AddDocument(list, "PIT-11", c.xml);
        TPocztaEDeklaracje_Form form;
        form.SetXMLDataList(&list);
        const std::string& html = form.Get<HtmlView>("hv_XML").Html();
        EXPECT_TRUE(Has(html, c.shown)) << c.name << "\n" << html;
    }
}

TEST(OutboxPreviewTest, SignedPageBreaksLongLines) {
    platform::ui::HeadlessBackend backend;
    TXMLDataList list;
    // 260 characters make one break at 250 and leave 10 on the second line.
    AddDocument(list, "PIT-11", "<a/>", std::string(260, 's'));
    TPocztaEDeklaracje_Form form;
    form.SetXMLDataList(&list);
    form.Get<platform::ui::ListBox>("lb_SignedData").Select(0);
    const std::string& html = form.Get<HtmlView>("hv_SignedData").Html();
    EXPECT_TRUE(Has(html, std::string(250, 's') + "<br>" + std::string(10, 's'))) << html;
    // 260 bytes give 348 Base64 characters (87 groups of 4), so the text is broken once, at 200,
    // and the rest fits on the second line.
    const std::string base64 = list.Items(0)->SignedDataAsBase64();
    // Guards the substr(200) below, which throws when the text is shorter than that.
    ASSERT_GT(base64.size(), 200u);
    EXPECT_TRUE(Has(html, base64.substr(0, 200) + "<br>" + base64.substr(200))) << html;
}

TEST(OutboxPreviewTest, LinksToEveryDocumentOnlyWhenNoneIsSelected) {
    struct Case {
        const char* name;
        int selected;
        bool links;
    };
    // An index of -1 clears the selection. The other case picks index 1, so the anchors of the
    // second document are on the page either way and only the links come and go.
    const Case cases[] = {{"none selected", -1, true}, {"second selected", 1, false}};
    for (const Case& c : cases) {
        platform::ui::HeadlessBackend backend;
        TXMLDataList list;
        AddDocument(list, "PIT-11", "<a/>", "<a>1</a>");
        // Without a title the document is called XML 2, counted from one, while its anchors xml1,
        // sig1 and b641 are counted from zero.
        AddDocument(list, "", "<b/>", "<b>2</b>");
        TPocztaEDeklaracje_Form form;
        form.SetXMLDataList(&list);
        form.Get<platform::ui::ListBox>("lb_XML").Select(c.selected);
        const std::string& xml = form.Get<HtmlView>("hv_XML").Html();
        EXPECT_EQ(Has(xml, "<a href=\"#xml0\">PIT-11</a>"), c.links) << c.name << "\n" << xml;
        EXPECT_EQ(Has(xml, "<a href=\"#xml1\">XML 2</a>"), c.links) << c.name << "\n" << xml;
        // The anchor is checked apart from the link: it must be there even when the page shows one
        // document and has no links.
        EXPECT_TRUE(Has(xml, "<a name=\"xml1\"></a>")) << c.name;

        // The signed page has a list of its own, so the selection made on the documents page has
        // to be repeated here.
        form.Get<platform::ui::ListBox>("lb_SignedData").Select(c.selected);
        const std::string& sig = form.Get<HtmlView>("hv_SignedData").Html();
        // Each document has two targets here, the signed text and its Base64 form. The name b640
        // is b64 followed by the index 0.
        EXPECT_EQ(Has(sig, "PIT-11: <a href=\"#sig0\">podpisane</a> <a href=\"#b640\">zakodowane"),
                  c.links)
            << c.name << "\n"
            << sig;
        EXPECT_EQ(Has(sig, "XML 2: <a href=\"#sig1\">podpisane</a> <a href=\"#b641\">zakodowane"),
                  c.links)
            << c.name << "\n"
            << sig;
        EXPECT_TRUE(Has(sig, "<a name=\"sig1\"></a>")) << c.name;
        EXPECT_TRUE(Has(sig, "<a name=\"b641\"></a>")) << c.name;
    }
}

}  // namespace
}  // namespace qo::edeklaracje
