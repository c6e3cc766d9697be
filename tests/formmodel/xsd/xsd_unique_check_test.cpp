/*
 * Exercises XSD pattern matching and the search for repeated values under uniqueness constraints.
 * The helper steps are tested one by one: namespace pairs are registered on an XPath context, and
 * the text of one occurrence is turned into a parsable document. The constraint check is then run
 * whole, on lists of constraints built in a model, and both its result and its message are
 * compared. Nothing is shared between tests, since each builds its own model or libxml2 document.
 */
#include "formmodel/xsd/xsd_unique_check.h"

#include <gtest/gtest.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {
namespace {

// The result has three states: 1 for a match, 0 for a mismatch and -1 for a pattern that cannot be
// used. An empty pattern counts as unusable, so it gives -1 even though the text is not empty.
TEST(UniqueCheck, PatternMatchesTheWholeText) {
    struct Case {
        const char* pattern;
        const char* text;
        int result;
    };
    // Bad bytes are judged by where they stand: in the pattern they give -1, in the text only 0,
    // an ordinary mismatch. The Polish word needs real Unicode categories, since its first letter
    // is an upper-case letter outside ASCII.
    const Case cases[] = {
        {"[0-9]{2}", "12", 1},
        {"[0-9]{2}", "123", 0},
        {"[0-9]{2}", "", 0},
        {"", "12", -1},
        {"[a-", "a", -1},
        {"[\xE5", "a", -1},  // not UTF-8: never handed to libxml2
        {"[a-z]+", "ab\xE5", 0},
        {"\\p{Lu}\\p{Ll}+", "Żółw", 1},
        {"[A-Z]{3}\\d{6}", "ABC123456", 1},
        {"(\\d{10})|(\\d{11})", "1234567890", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchXsdPattern(c.pattern, c.text), c.result) << c.pattern << " " << c.text;
}

TEST(UniqueCheck, RegistersNamespacePairs) {
    platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
    // The context refers to the document without owning it, so it is declared second and destroyed
    // first.
    platform::XmlXPathContextPtr ctx(xmlXPathNewContext(doc.get()));
    // The leading blank and the double blank between pairs must not produce empty entries.
    EXPECT_EQ(RegisterXPathNamespaces(ctx.get(), " etd=urn:etd  tns=urn:tns"), 0);
    EXPECT_STREQ(platform::FromXmlChar(xmlXPathNsLookup(ctx.get(), platform::ToXmlChar("tns"))),
                 "urn:tns");
    EXPECT_EQ(RegisterXPathNamespaces(ctx.get(), ""), 0);
    // A token without an equals sign makes the call fail, even though a good pair precedes it; an
    // empty list is no failure.
    EXPECT_EQ(RegisterXPathNamespaces(ctx.get(), "etd=urn:etd bez"), -1);
}

TEST(UniqueCheck, PreparesTheDocumentOfAnOccurrence) {
    TOrvikXSDXML model;
    auto* root = model.NewObject<TXSDElement>();
    root->FGetValueName = "tns:Dek";
    root->FxmlAtr = R"(xmlns:tns="urn:tns")";
    // The document element supplies the wrapper for inner elements: its name and its namespace
    // attributes become the start tag placed round the fragment, without which the tns prefix
    // would be undeclared.
    model.FDocumentElement = root;
    auto* inner = model.NewObject<TXSDClass>();
    const std::string decl = R"(<?xml version="1.0" encoding="UTF-8"?>)";

    // Both results are reused from call to call, so each call has to replace what the last one
    // left; the null node at the end must empty the text.
    bool isDocument = false;
    std::string doc;
    PrepareUniqueDocument("<tns:Dek/>", root, isDocument, doc);
    EXPECT_TRUE(isDocument);
    EXPECT_EQ(doc, decl + "<tns:Dek/>");
    // A declaration already present is kept and not added a second time.
    PrepareUniqueDocument(decl + "<tns:Dek/>", root, isDocument, doc);
    EXPECT_EQ(doc, decl + "<tns:Dek/>");
    PrepareUniqueDocument("<tns:A>1</tns:A>", inner, isDocument, doc);
    EXPECT_FALSE(isDocument);
    EXPECT_EQ(doc, decl + R"(<tns:Dek xmlns:tns="urn:tns"><tns:A>1</tns:A></tns:Dek>)");
    PrepareUniqueDocument("<a/>", nullptr, isDocument, doc);
    EXPECT_EQ(doc, "");
}

struct Constraint {
    const char* name;
    const char* selector;
    std::vector<std::string> fields;
};

TEST(UniqueCheck, FindsTheFirstRepetitionOfEachConstraint) {
    const std::string ns = "etd=urn:etd";
    // Puts the rows two levels deep, under etd:Lista inside the root, which lets the cases tell a
    // selector relative to the list from one relative to the root.
    auto wrap = [](const std::string& rows) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><etd:Dek xmlns:etd="urn:etd"><etd:Lista>)" +
               rows + "</etd:Lista></etd:Dek>";
    };
    // A lone "-" means absent: no nr attribute or no etd:Kod element. A blank kod still writes the
    // element, so missing and empty fields can be tested apart.
    auto row = [](const std::string& kod, const std::string& nr = "-") {
        std::string r = "<etd:Poz" + (nr == "-" ? std::string() : " nr=\"" + nr + "\"") + ">";
        if (kod != "-") r += "<etd:Kod>" + kod + "</etd:Kod>";
        return r + "<etd:Typ>T</etd:Typ></etd:Poz>";
    };
    const Constraint byKod{"u1", "etd:Poz", {"etd:Kod"}};
    struct Case {
        const char* name;
        std::vector<Constraint> constraints;
        std::string document;
        bool isDocumentElement;
        bool result;
        std::string message;
    };
    // Values are trimmed and upper-cased before comparison, so "abc" and " ABC " both become ABC.
    // With two fields the whole tuple counts: (A, 1), (B, 1), (a, 1) repeats only at the third
    // row, giving [A; 1]. The message names the last field, without its @. Rows lacking a value
    // are skipped, otherwise the missing and the blank Kod would collide.
    const Case cases[] = {
        {"values compared in upper case",
         {byKod},
         wrap(row("abc") + row(" ABC ")),
         false,
         false,
         "UniqueName: u1 Elemet: etd:Poz->etd:Kod Wartość: [ABC]"},
        {"all different", {byKod}, wrap(row("a") + row("b")), false, true, ""},
        {"missing or empty field is not compared",
         {{"u2", "etd:Poz", {"etd:Typ", "etd:Kod"}}},
         wrap(row("A") + row("-") + row(" ")),
         false,
         true,
         ""},
        {"two fields",
         {{"u2", "etd:Poz", {"etd:Kod", "@nr"}}},
         wrap(row("A", "1") + row("B", "1") + row("a", "1")),
         false,
         false,
         "UniqueName: u2 Elemet: etd:Poz->nr Wartość: [A; 1]"},
        {"attribute field",
         {{"u3", "etd:Poz", {"@nr"}}},
         wrap(row("A", "7") + row("B", "7")),
         false,
         false,
         "UniqueName: u3 Elemet: etd:Poz->nr Wartość: [7]"},
        {"field is the selected element",
         {{"u4", "etd:Poz/etd:Kod", {"."}}},
         wrap(row("X") + row("x")),
         false,
         false,
         "UniqueName: u4 Elemet: etd:Kod Wartość: [X]"},
        {"only the first repetition described",
         {byKod},
         wrap(row("a") + row("a") + row("a")),
         false,
         false,
         "UniqueName: u1 Elemet: etd:Poz->etd:Kod Wartość: [A]"},
        {"two constraints",
         {byKod, {"u3", "etd:Poz", {"@nr"}}},
         wrap(row("a", "1") + row("a", "1")),
         false,
         false,
         "UniqueName: u1 Elemet: etd:Poz->etd:Kod Wartość: [A]\r\nUniqueName: u3 Elemet: "
         "etd:Poz->nr Wartość: [1]"},
        {"alternatives searched in the whole copy",
         {{"u5", "etd:Poz|etd:Inny", {"etd:Kod"}}},
         wrap(row("q") + "<etd:Inny><etd:Kod>Q</etd:Kod></etd:Inny>"),
         false,
         false,
         "UniqueName: u5 Elemet: etd:Inny->etd:Kod Wartość: [Q]"},
        {"document element selector is relative to the root",
         {byKod},
         wrap(row("a") + row("a")),
         true,
         true,
         ""},
        {"document element selector from the root",
         {{"u6", "etd:Lista/etd:Poz", {"etd:Kod"}}},
         wrap(row("a") + row("a")),
         true,
         false,
         "UniqueName: u6 Elemet: etd:Poz->etd:Kod Wartość: [A]"},
        {"unknown prefix finds nothing",
         {{"u7", "xx:Poz", {"etd:Kod"}}},
         wrap(row("a") + row("a")),
         false,
         true,
         ""},
        {"empty document passes", {byKod}, "", false, true, ""},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        TXSDUniqueListInternal list(&model);
        for (const auto& k : c.constraints) {
            auto* u = model.NewObject<TXSDUnique>();
            u->FName = k.name;
            u->FSelector = k.selector;
            u->FFields = k.fields;
            list.AddObject(k.name, u);
        }
        // Starts non-empty so that the passing cases also prove that an old message is cleared.
        std::string message = "stale";
        EXPECT_EQ(CheckUniqueValues(list, ns, c.document, message, c.isDocumentElement), c.result)
            << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(UniqueCheck, UnparsableDocumentIsAFailure) {
    TOrvikXSDXML model;
    TXSDUniqueListInternal list(&model);
    auto* u = model.NewObject<TXSDUnique>();
    u->FName = "u1";
    u->FSelector = "Poz";
    u->FFields = {"Kod"};
    list.AddObject("u1", u);
    std::string message;
    EXPECT_FALSE(CheckUniqueValues(list, "", "<Dek><Poz></Dek>", message, false));
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the parser's own wording after it open.
    EXPECT_EQ(
        message.rfind(" Nie można odczytać dokumentu XML sprawdzanego na powtórzenia danych: ", 0),
        0u)
        << message;

    // With no constraints the same malformed text passes, and the message of the failed call is
    // wiped.
    TXSDUniqueListInternal empty(&model);
    EXPECT_TRUE(CheckUniqueValues(empty, "", "<Dek><Poz></Dek>", message, false));
    EXPECT_EQ(message, "");
}

}  // namespace
}  // namespace qo::formmodel
