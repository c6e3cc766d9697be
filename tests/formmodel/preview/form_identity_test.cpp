/*
 * Checks how a form's identity, file names and addresses are worked out from plain strings. A
 * declaration parsed in memory yields its namespace, form code, system code and version; texts of
 * the last three kinds feed the naming rules for stylesheet and schema files. The later tests pick
 * links out of a folder page and turn addresses into cache file names. Every test builds its input
 * from literals and shares no state with the others, so they can run in any order.
 */
#include "formmodel/preview/form_identity.h"

#include <gtest/gtest.h>

#include "platform/xml_handles.h"

namespace qo::formmodel {
namespace {

TEST(FormIdentity, ReadsTheFormFromTheDeclaration) {
    struct Case {
        const char* name;
        const char* xml;
        bool ok;
        const char* href;
        const char* kod;
        const char* system;
        const char* version;
        const char* error;  // the one line reported, or nullptr
    };
    // A refused form does not always bring an error line: an empty variant and two form codes both
    // expect Ok to be false with nothing reported. What was found before the refusal stays filled
    // in, so the row without a form code still expects "urn:f" as its Href.
    const Case cases[] = {
        {"prefixed root",
         R"X(<t:D xmlns:t="http://crd.gov.pl/wzor/1/"><t:N><t:KodFormularza kodSystemowy="PIT-37 (26)" wersjaSchemy="1-0E">PIT-37</t:KodFormularza></t:N></t:D>)X",
         true, "http://crd.gov.pl/wzor/1/", "PIT-37", "PIT-37 (26)", "1-0E", nullptr},
        {"default namespace",
         R"X(<D xmlns="http://crd.gov.pl/wzor/2/"><KodFormularza kodSystemowy="VAT-7 (21)" wersjaSchemy="1-2E">VAT-7</KodFormularza></D>)X",
         true, "http://crd.gov.pl/wzor/2/", "VAT-7", "VAT-7 (21)", "1-2E", nullptr},
        {"no namespace", "<D><KodFormularza>X</KodFormularza></D>", false, "", "", "", "",
         "W pliku xml nie odnaleziono lokalizacji URL schematów xls, xsd.<br>"},
        {"receipt without namespace is read on", "<Potwierdzenie><A/></Potwierdzenie>", false, "",
         "", "", "", "W pliku xml nie odnaleziono artybutu \"KodFormularza\".<br>"},
        {"no form code", R"X(<t:D xmlns:t="urn:f"><t:A/></t:D>)X", false, "urn:f", "", "", "",
         "W pliku xml nie odnaleziono artybutu \"KodFormularza\".<br>"},
        {"variant stands in for the system code",
         R"X(<t:D xmlns:t="urn:f"><t:KodFormularza>JPK_FA</t:KodFormularza><t:WariantFormularza>3</t:WariantFormularza></t:D>)X",
         true, "urn:f", "JPK_FA", "JPK_FA (3)", "", nullptr},
        {"empty variant",
         R"X(<t:D xmlns:t="urn:f"><t:KodFormularza>JPK_FA</t:KodFormularza><t:WariantFormularza/></t:D>)X",
         false, "urn:f", "JPK_FA", "", "", nullptr},
        {"two form codes",
         R"X(<t:D xmlns:t="urn:f"><t:KodFormularza>A</t:KodFormularza><t:KodFormularza>B</t:KodFormularza></t:D>)X",
         false, "urn:f", "", "", "", nullptr},
        {"not XML", "<D", false, "", "", "", "",
         "Nieprawidłowa struktura pliku xml, niednaleziono głównego elementu.<br>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::XmlErrorCollector quiet;
        platform::XmlErrorCollector collector;
        platform::XmlDocPtr doc = platform::ParseXmlMemory(c.xml, collector);
        std::vector<std::string> errors;
        // The parse result goes in unchecked, so the row with "<D" reaches the reader too and must
        // end in the missing-root line, not in a crash.
        const TFormIdentity id = ReadFormIdentity(doc.get(), errors);
        EXPECT_EQ(id.Ok, c.ok);
        EXPECT_EQ(id.Href, c.href);
        EXPECT_EQ(id.KodFormularza, c.kod);
        EXPECT_EQ(id.KodSystemowy, c.system);
        EXPECT_EQ(id.WersjaSchemy, c.version);
        if (c.error) {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        } else {
            // The streamed text is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

TEST(FormIdentity, CollectsNamespacesOnceRootFirst) {
    platform::XmlErrorCollector collector;
    platform::XmlDocPtr doc = platform::ParseXmlMemory(
        R"X(<t:D xmlns:e="urn:e" xmlns:t="urn:t"><t:KodFormularza xmlns:e="urn:e">K</t:KodFormularza></t:D>)X",
        collector);
    std::vector<std::string> errors;
    const TFormIdentity id = ReadFormIdentity(doc.get(), errors);
    // Prefix e is declared on the root and again, with the same address, on the form code, yet it
    // is listed once. The root's own declarations keep their order.
    EXPECT_EQ(id.NsList, (std::vector<std::string>{"e=urn:e", "t=urn:t"}));
}

TEST(FormIdentity, TaxOfficeCodeFromTheHeader) {
    EXPECT_EQ(
        ReadKodUS("<a:J xmlns:a=\"u\"><a:Naglowek><a:Rok>1</a:Rok><a:KodUrzedu>0202</a:KodUrzedu>"
                  "</a:Naglowek></a:J>"),
        "0202");
    // A code outside the header element does not count.
    EXPECT_EQ(ReadKodUS("<J><KodUrzedu>0202</KodUrzedu></J>"), "");
    // The 120 elements are siblings in front of the code, not nested ones. The code is still
    // inside the header, but the answer is empty, so the search gives up before it gets that far.
    std::string deep = "<J><Naglowek>";
    for (int i = 0; i < 120; ++i) deep += "<x/>";
    EXPECT_EQ(ReadKodUS(deep + "<KodUrzedu>1</KodUrzedu></Naglowek></J>"), "");
}

TEST(FormFileNames, FollowTheNamingRules) {
    struct Case {
        const char* name;
        const char* kod;
        const char* system;
        const char* version;
        const char* xsl;
        const char* xsd;
        const char* xsd1;
    };
    // The system code loses its spaces and gets "_v" and the version, so "PIT-37 (26)" with "1-0E"
    // gives "PIT-37(26)_v1-0E". A version that already starts with v gets no second one, an empty
    // version becomes 0-0, and both kinds of slash become dashes. The second schema name uses the
    // form code instead, falling back to the system code when the form code is empty.
    const Case cases[] = {
        {"example", "PIT-37", "PIT-37 (26)", "1-0E", "PIT-37(26)_v1-0E.xsl", "PIT-37(26)_v1-0E.xsd",
         "PIT-37_v1-0E.xsd"},
        {"version with its v", "JPK_VAT", "JPK_V7M (1)", "v1-2E", "JPK_V7M(1)_v1-2E.xsl",
         "JPK_V7M(1)_v1-2E.xsd", "JPK_VAT_v1-2E.xsd"},
        {"empty version", "VAT-7", "VAT-7 (21)", "", "VAT-7(21)_v0-0.xsl", "VAT-7(21)_v0-0.xsd",
         "VAT-7_v0-0.xsd"},
        {"separators", "", "A/B\\C", "1", "A-B-C_v1.xsl", "A-B-C_v1.xsd", "A-B-C_v1.xsd"},
        {"empty system code from the clock", "K", "", "1", "2021-03-04052607_tmp_v1.xsl",
         "2021-03-04052607_tmp_v1.xsd", "K_v1.xsd"},
    };
    // The moment is passed in, which keeps the clock row repeatable: 5:26:07 on 4 March 2021
    // becomes "2021-03-04052607", zero-padded and without a separator before the time.
    const platform::TDateTime now = platform::EncodeDateTime(2021, 3, 4, 5, 26, 7, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFormFileNames names = FormFileNames(c.kod, c.system, c.version, now);
        EXPECT_EQ(names.xsl_FileName, c.xsl);
        EXPECT_EQ(names.xsd_FileName, c.xsd);
        EXPECT_EQ(names.xsd_FileName1, c.xsd1);
    }
}

TEST(FolderLinks, FirstSchemaAndStylesheetOfThePage) {
    // The bare "other.xsd" comes first and still loses to "./schemat.xsd", so being first counts
    // only among links written in an accepted form. The leading "./" is replaced by the folder
    // address.
    const std::string page =
        "<html><body>\n"
        "<a href=\"other.xsd\">not taken</a>\n"
        "<a href=\"./schemat.xsd\">schemat</a> <a href=\"./styl.xsl\">styl</a>\n"
        "<a href=\"http://crd.gov.pl//wzor//x/styl2.xsl\">second</a>\n"
        "</body></html>\n";
    const TFolderLinks links = FindFolderLinks(page, "http://crd.gov.pl/wzor/2020/05/08/9393/");
    EXPECT_EQ(links.xsd_URL, "http://crd.gov.pl/wzor/2020/05/08/9393/schemat.xsd");
    EXPECT_EQ(links.xsl_URL, "http://crd.gov.pl/wzor/2020/05/08/9393/styl.xsl");

    // An absolute link is accepted once its doubled slash is collapsed, and a page without a
    // schema leaves that address empty.
    const TFolderLinks absolute =
        FindFolderLinks("<a href=\"http://h//a/s.xsl\"/>\n", "http://h/a/");
    EXPECT_EQ(absolute.xsl_URL, "http://h/a/s.xsl");
    EXPECT_EQ(absolute.xsd_URL, "");
}

TEST(CacheFileName, KeepsAddressesWithTheSameLastSegmentApart) {
    const std::string a = CacheFileName("http://crd.gov.pl/wzor/2020/05/08/9393/schemat.xsd");
    const std::string b = CacheFileName("http://crd.gov.pl/wzor/2021/01/01/1/schemat.xsd");
    EXPECT_NE(a, b);
    // The name is 16 characters that differ between the two addresses, then an underscore and the
    // last segment; an address ending in a slash gets "index" there.
    EXPECT_EQ(a.substr(16), "_schemat.xsd");
    EXPECT_EQ(CacheFileName("http://h/a/").substr(16), "_index");
    // A last segment of ".." comes back empty, so it cannot turn into a step to the parent folder.
    EXPECT_EQ(LastSegment("http://h/a/.."), "");
    EXPECT_EQ(NormalizeAddress("http://h//a//b"), "http://h/a/b");
    // Doubled slashes are collapsed for http addresses only; an https address stays as it was.
    EXPECT_EQ(NormalizeAddress("https://h//a"), "https://h//a");
}

}  // namespace
}  // namespace qo::formmodel
