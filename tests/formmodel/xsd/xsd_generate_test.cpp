/*
 * Builds small form trees in memory, generates XML from them and checks both the text and the
 * questions the generator asks while writing it. The usual path is a TOrvikXSDXML model, a
 * FakeFormOwner and a TreeBuilder on that model, answers registered under dotted keys such as
 * Dek.Poz, then ReturnXML. Answers have to be in place before that call, because values and
 * conditions are requested during it; the owner records the requests and reported errors for later
 * checks. Two tests leave this path: the prefix test calls ReturnXML on a single node, and the
 * type code test generates nothing.
 */
#include "formmodel/xsd/xsd_generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "formmodel/builder/character_references.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/xml_handles.h"
#include "tests/formmodel/generation_test_support.h"

namespace qo::formmodel {
namespace {

using test::FakeFormOwner;
using test::TreeBuilder;

// Matches plain substrings, so the caller decides how exact the count is: "<Poz" finds both <Poz/>
// and <Poz>, while "<Poz>" misses the empty form. Closing tags are not counted, since they start
// with "</". The search resumes one character after each hit.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

TEST(Generation, OccurrenceCounts) {
    struct Case {
        const char* name;
        int minOccurs, maxOccurs;
        bool value;  // a value is given
        bool notUsed;
        std::size_t written;
    };
    // An occurrence number of -1 means the schema gave none, and 300 stands for unbounded. The
    // larger bound wins when they conflict, so 3 and 2 write three elements. A null value
    // suppresses the element when minOccurs is 0, but with minOccurs 1 and maxOccurs 3 all three
    // are still written, empty.
    const Case cases[] = {
        {"maxOccurs 5", -1, 5, true, false, 5},
        {"unbounded", -1, 300, true, false, 300},
        {"no occurrences given", -1, -1, true, false, 1},
        {"minOccurs above maxOccurs", 3, 2, true, false, 3},
        {"no minOccurs, value request answers not used", -1, -1, true, true, 1},
        {"minOccurs 0 with a null value", 0, -1, false, false, 0},
        {"minOccurs 0 with a value", 0, -1, true, false, 1},
        {"minOccurs 1 of 3 with a null value", 1, 3, false, false, 3},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        TreeBuilder b(model);
        b.Element(b.Root("Dek"), "Poz", c.minOccurs, c.maxOccurs);
        if (c.value) {
            owner.Value("Dek.Poz", Variant("x"));
        } else {
            // A definition without an answer still makes the generator ask; it then receives null,
            // which differs from having no definition at all.
            owner.Value("Dek.Poz");
        }
        if (c.notUsed) owner.NotUsed("Dek.Poz");
        const std::string xml = model.ReturnXML();
        // The open-ended "<Poz" is needed here because the rows with a null value write <Poz/> and
        // the others write <Poz>x</Poz>.
        EXPECT_EQ(Count(xml, "<Poz"), c.written) << c.name << "\n" << xml;
    }
}

TEST(Generation, ConditionEndsOrSkipsOccurrences) {
    struct Case {
        const char* name;
        int maxOccurs, maxCount;
        std::vector<int> written;
    };
    // The condition fails at number 2 alone. Without MaxCount that ends the repetition after 0 and
    // 1, which also keeps an unbounded element from running on to 300. With MaxCount 5 the loop
    // passes over 2 and goes on to 3 and 4, even when maxOccurs is 3.
    const Case cases[] = {
        {"without MaxCount the first false condition ends the element", 300, 0, {0, 1}},
        {"with MaxCount the occurrence is skipped", 300, 5, {0, 1, 3, 4}},
        {"MaxCount above maxOccurs raises the limit", 3, 5, {0, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        TreeBuilder b(model);
        TXSDClass* poz = b.Element(b.Root("Dek"), "Poz", -1, c.maxOccurs);
        poz->FMaxCount = c.maxCount;
        owner.Condition("Dek.Poz", [](int n) { return n != 2; });
        owner.Value("Dek.Poz", [](int n) { return Variant(std::to_string(n)); });
        const std::string xml = model.ReturnXML();
        // A skipped occurrence must not ask for its value either, so the recorded indexes have a
        // gap and are not renumbered.
        EXPECT_EQ(owner.ValueIndexes("Dek.Poz"), c.written) << c.name;
        EXPECT_EQ(Count(xml, "<Poz>"), c.written.size()) << c.name;
    }
}

TEST(Generation, ScriptRaisingMaxCountDuringGeneration) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    TXSDClass* poz = b.Element(b.Root("Dek"), "Poz", -1, 2);
    // The limit is raised from inside the first value request. The generator therefore has to read
    // it again while repeating: a limit saved before the loop would stop after 0 and 1, whereas 0
    // to 3 are expected.
    owner.Value("Dek.Poz", [poz](int n) {
        if (n == 0) poz->SetMaxCount(4);
        return Variant("x");
    });
    model.ReturnXML();
    EXPECT_EQ(owner.ValueIndexes("Dek.Poz"), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Generation, ChoiceWritesTheFirstBranchWhoseConditionHolds) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    // The number 2 becomes part of the choice's name in the keys, giving sequence2, although the
    // choice writes no element of its own.
    TXSDClass* choice = b.Choice(b.Element(b.Root("Dek"), "Poz"), 2);
    for (const char* t : {"A", "B", "C", "D"}) b.Element(choice, t);
    owner.ConditionAlways("Dek.Poz.sequence2.A", false);
    owner.ConditionAlways("Dek.Poz.sequence2.B", true);
    owner.ConditionAlways("Dek.Poz.sequence2.C", true);
    const std::string xml = model.ReturnXML();
    EXPECT_NE(xml.find("<Poz><B/></Poz>"), std::string::npos) << xml;
    // Branches are tried in order and the search stops at the first true condition. A answers
    // false and B true, so C is never asked although it would also hold. The size is asserted
    // first because the next lines index the list.
    ASSERT_EQ(owner.ConditionRequests.size(), 2u);
    EXPECT_EQ(owner.ConditionRequests[0].Key, "Dek.Poz.sequence2.A");
    EXPECT_EQ(owner.ConditionRequests[1].Key, "Dek.Poz.sequence2.B");

    // A branch without a condition definition is never chosen.
    TOrvikXSDXML model2;
    FakeFormOwner owner2(model2);
    TreeBuilder b2(model2);
    TXSDClass* choice2 = b2.Choice(b2.Element(b2.Root("Dek"), "Poz"), 2);
    b2.Element(choice2, "A");
    EXPECT_NE(model2.ReturnXML().find("<Poz/>"), std::string::npos);
}

TEST(Generation, NumberHandedDownToChildren) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    // X has no occurrence bounds, so it is asked with the number of the enclosing Poz, 0 to 4. Y
    // has its own maxOccurs and counts its own occurrences, starting at 0 inside each Poz. Z has
    // no bounds either, yet it gets 0 because it comes after Y; sibling order therefore affects
    // the numbers scripts receive.
    TXSDClass* poz = b.Element(b.Root("Dek"), "Poz", -1, 5);
    b.Element(poz, "X");
    b.Element(poz, "Y", -1, 1);
    b.Element(poz, "Z");
    for (const char* key : {"Dek.Poz.X", "Dek.Poz.Y", "Dek.Poz.Z"}) owner.Value(key, Variant("v"));
    model.ReturnXML();
    EXPECT_EQ(owner.ValueIndexes("Dek.Poz.X"), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(owner.ValueIndexes("Dek.Poz.Y"), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(owner.ValueIndexes("Dek.Poz.Z"), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(Generation, AttributesWrittenByUseAndFixedValue) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    TXSDClass* kod = b.Element(b.Element(b.Root("Dek"), "Poz", -1, 2), "Kod");
    // This attribute is left out of the definitions registered below. Being required, it is still
    // written, empty and without an error line.
    b.Attribute(kod, "bezDefinicji", true);
    b.Attribute(kod, "stala", true, Variant("F"));
    b.Attribute(kod, "brak", true);
    b.Attribute(kod, "opcjonalny", false);
    b.Attribute(kod, "xmlns:etd", false, Variant("urn:etd"));
    b.Attribute(kod, "xmlns:tns", true, Variant("urn:tns"));
    b.Attribute(kod, "podany", false)->FType = TXSDType::txsdBoolean;
    // These five are asked and answer null. A required one falls back to its fixed value (stala,
    // xmlns:tns) or to empty text (brak). An optional one is left out even when it has a fixed
    // value, as xmlns:etd shows.
    for (const char* a : {"stala", "brak", "opcjonalny", "xmlns:etd", "xmlns:tns"})
        owner.Value(std::string("Dek.Poz.Kod.") + a);
    owner.Value("Dek.Poz.Kod.podany", Variant(true));
    const std::string xml = model.ReturnXML();
    // The attributes appear in sorted order, not in the order they were added: brak precedes
    // podany and stala although stala was added before it.
    EXPECT_NE(
        xml.find(R"(<Kod bezDefinicji="" brak="" podany="true" stala="F" xmlns:tns="urn:tns"/>)"),
        std::string::npos)
        << xml;
    // Poz occurs twice, so Kod is written twice. The two faulty attributes are thus met four times
    // in all but produce two error lines.
    EXPECT_EQ(Count(xml, "<Kod "), 2u);
    // A null answer without a fixed value is a fault even for an optional attribute; the
    // same line at the same occurrence of Kod is reported once per generation.
    EXPECT_EQ(owner.ErrorLines(),
              (std::vector<std::string>{
                  "Nazwa: brak, Wartość: , Nr Wywołania: 0 Komunikat: Brak Wartości.",
                  "Nazwa: opcjonalny, Wartość: , Nr Wywołania: 0 Komunikat: Brak Wartości."}));
    ASSERT_EQ(owner.Errors.size(), 2u);
    EXPECT_EQ(owner.Errors[0].Name, "brak");
    const auto request = std::find_if(owner.ValueRequests.begin(), owner.ValueRequests.end(),
                                      [](const auto& r) { return r.Key == "Dek.Poz.Kod.podany"; });
    ASSERT_NE(request, owner.ValueRequests.end());
    // The request carries the variant type derived from the attribute's schema type, so a script
    // knows which kind of answer is expected.
    EXPECT_EQ(request->Type, platform::varBoolean);
}

TEST(Generation, NodeAndChildPrefixesByModelVersion) {
    struct Case {
        const char* name;
        std::uint8_t version;
        const char* space;        // FPrzestrzenNazw
        const char* ref;          // FRef
        const char* xsdType;      // FXSDType
        const char* argument;     // prefix handed down
        const char* targetSpace;  // the component's FTargetSpaceName
        const char* element;      // expected name of the node
        const char* child;        // expected name of its child (version 0, takes the prefix)
    };
    // Versions 0 and 3 take the reference prefix first and the argument second; 1 and 2 use the
    // node's own space and ignore the rest. In version 4 an unprefixed node with an empty argument
    // depends on the target prefix: with space tns and no target prefix the node is tns:N and the
    // child K, but with target prefix tns the node is N and the child tns:K. The prefix passed to
    // the child is chosen separately, so p:N can have a child etd:K.
    const Case cases[] = {
        {"v0 reference prefix", 0, "tns", "etd:N", "", "p:", "", "etd:N", "etd:K"},
        {"v0 argument", 0, "", "", "", "p:", "", "p:N", "K"},
        {"v0 child prefix from type", 0, "tns", "", "etd:T", "p:", "", "p:N", "etd:K"},
        {"v0 child prefix from own space", 0, "tns", "", "", "p:", "", "p:N", "tns:K"},
        {"v0 no prefix at all", 0, "tns", "", "", "", "", "N", "K"},
        {"v3 like v0", 3, "", "r:N", "", "", "", "r:N", "r:K"},
        {"v1 own space", 1, "tns", "etd:N", "etd:T", "p:", "", "tns:N", "tns:K"},
        {"v2 no space ignores the argument", 2, "", "", "", "p:", "", "N", "K"},
        {"v4 reference prefix", 4, "tns", "etd:N", "", "p:", "tns", "etd:N", "etd:K"},
        {"v4 unprefixed reference takes the argument", 4, "tns", "N", "", "p:", "tns", "p:N", "K"},
        {"v4 empty argument, no target prefix", 4, "tns", "", "", "", "", "tns:N", "K"},
        {"v4 empty argument with a target prefix", 4, "tns", "", "", "", "tns", "N", "tns:K"},
        {"v4 type prefix with a target prefix", 4, "tns", "", "etd:T", "", "tns", "N", "etd:K"},
        {"v4 type prefix kept beside the argument", 4, "tns", "", "etd:T", "p:", "tns", "p:N",
         "etd:K"},
        {"v4 own space over the type prefix without a target prefix", 4, "tns", "N", "etd:T", "",
         "", "N", "tns:K"},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        model.FTargetSpaceName = c.targetSpace;
        TreeBuilder b(model);
        TXSDElement* root = b.Root("Dek");
        TXSDClass* node = b.Element(root, "N");
        node->FVersion = c.version;
        node->FPrzestrzenNazw = c.space;
        node->FRef = c.ref;
        node->FXSDType = c.xsdType;
        // Version 0 and an empty space leave the child with no prefix source of its own, so its
        // written name shows exactly what the node handed down.
        TXSDClass* child = b.Element(node, "K");
        child->FVersion = 0;
        child->FPrzestrzenNazw.clear();

        platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
        xmlNode* top = xmlNewNode(nullptr, platform::ToXmlChar("Dek"));
        // Once attached, top belongs to the document and is freed with it, so it needs no separate
        // cleanup.
        xmlDocSetRootElement(doc.get(), top);
        // Calling the node directly, and not the model, lets the test choose the prefix argument
        // that a parent would normally pass.
        xmlNode* written = node->ReturnXML(top, 0, c.argument);
        ASSERT_NE(written, nullptr) << c.name;
        // The prefix is expected inside the libxml2 node name itself, as in "etd:N", and not as a
        // separate namespace pointer.
        EXPECT_EQ(platform::FromXmlChar(written->name), std::string(c.element)) << c.name;
        ASSERT_NE(written->children, nullptr) << c.name;
        EXPECT_EQ(platform::FromXmlChar(written->children->name), std::string(c.child)) << c.name;
    }
}

TEST(Generation, ValueAndConditionKeys) {
    // Root 'Dek', element 'Poz' whose children take the prefix 'p:' (version 0), and below it
    // the structure of each case; the key is the one the condition is asked under.
    struct Case {
        const char* name;
        std::function<void(TreeBuilder&, TXSDClass* poz, TOrvikXSDXML&)> build;
        const char* key;
        std::size_t asks = 1;  // requests under the key (a titled node may share it)
    };
    // An untitled group has no key of its own that a form author could recognise, so its condition
    // is usually looked up through its first titled descendant. Numbers in the names come from the
    // builder calls: Choice(poz, 2) appears as sequence2.
    const Case cases[] = {
        {"titled element",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) { b.Element(poz, "X"); }, "Dek.Poz.p:X"},
        {"titled branch",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) { b.Element(b.Choice(poz, 2), "A"); },
         "Dek.Poz.sequence2.p:A"},
        {"sequence branch with a titled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             // The condition decides on the whole branch sequence3, but the key names its first
             // child G and leaves sequence3 out of the path.
             b.Element(b.Sequence(b.Choice(poz, 2), 3), "G");
         },
         "Dek.Poz.sequence2.p:G"},
        {"sequence branch with an untitled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             // With an untitled first child the lookup stops at the branch itself, and the key
             // carries no prefix.
             b.Element(b.Sequence(b.Sequence(b.Choice(poz, 2), 3), 4), "H");
         },
         "Dek.Poz.sequence2.sequence3"},
        {"sequence branch with an untitled first child, version 4",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             TXSDClass* u = b.Choice(poz, 2);
             // Version 4 on the choice changes the rule for the same structure: the lookup
             // continues down to the first titled element and the key lists each group passed,
             // sequence3 and sequence4.
             u->FVersion = 4;
             b.Element(b.Sequence(b.Sequence(u, 3), 4), "H");
         },
         "Dek.Poz.sequence2.sequence3.sequence4.p:H"},
        {"other untitled branch",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             // A nested choice is asked under its own name, and here the prefix is put before the
             // untitled name, giving p:sequence3.
             b.Element(b.Choice(b.Choice(poz, 2), 3), "H");
         },
         "Dek.Poz.sequence2.p:sequence3"},
        {"optional sequence with a titled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             b.Element(b.Sequence(poz, 2, 0), "F");
         },
         "Dek.Poz.sequence2.p:F"},
        {"optional sequence with an untitled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             // The zero makes the outer sequence optional. Its condition is asked under H, with
             // both groups kept in the path, unlike a branch of a choice with the same shape.
             b.Element(b.Sequence(b.Sequence(poz, 2, 0), 3), "H");
         },
         "Dek.Poz.sequence2.sequence3.p:H"},
        {"optional choice, object names version 1",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML& m) {
             // This setting belongs to the model, not to a node. It makes the key end in the
             // choice's own name after MinOccchoice; the next case has the same tree without it
             // and ends in p:F.
             m.fObjectNameVersion = 1;
             b.Element(b.Choice(poz, 2, 0), "F");
         },
         "Dek.Poz.MinOccchoice.sequence2"},
        {"optional choice with a titled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) { b.Element(b.Choice(poz, 2, 0), "F"); },
         "Dek.Poz.MinOccchoice.p:F"},
        {"optional choice with an untitled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             b.Element(b.Sequence(b.Choice(poz, 2, 0), 3), "F");
         },
         "Dek.Poz.p:sequence3"},
        {"other optional untitled node with a titled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             TXSDClass* group = b.Sequence(poz, 2, 0);
             // Clearing the flag and changing the kind text turns the built sequence into a group
             // that is neither sequence nor choice, and its name then disappears from the key.
             group->FIsSequencePackage = false;
             group->FName1 = "group";
             b.Element(group, "F");
         },
         "Dek.Poz.p:F"},
        {"other optional untitled node with an untitled first child",
         [](TreeBuilder& b, TXSDClass* poz, TOrvikXSDXML&) {
             TXSDClass* group = b.Sequence(poz, 2, 0);
             group->FIsSequencePackage = false;
             group->FName1 = "group";
             // With no title at either level the key shrinks to that of Poz. Poz asks its own
             // condition under the same key, hence two requests.
             b.Element(b.Sequence(group, 3), "F");
         },
         "Dek.Poz", 2},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        TreeBuilder b(model);
        TXSDClass* poz = b.Element(b.Root("Dek"), "Poz");
        // The type's prefix is what a version 0 node hands to its children, which puts p: into the
        // expected keys.
        poz->FXSDType = "p:TPoz";
        c.build(b, poz, model);
        // The answer has to be true, since a false one would drop the node and end the walk below
        // it.
        owner.ConditionAlways(c.key, true);
        model.ReturnXML();
        const auto asked =
            std::count_if(owner.ConditionRequests.begin(), owner.ConditionRequests.end(),
                          [&](const auto& r) { return r.Key == c.key; });
        EXPECT_EQ(static_cast<std::size_t>(asked), c.asks) << c.name;
    }
}

TEST(Generation, KeysOfANestedDeclaration) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    TXSDElement* dek = b.Root("Dek");
    b.Attribute(b.Element(b.Element(dek, "Nag"), "Kod"), "wer", false);
    TXSDClass* podmiot = b.Element(dek, "Podmiot");
    TXSDClass* nip = b.Element(podmiot, "NIP");
    // Version 1 makes a node use its own space as prefix, so the two assignments below decide the
    // names written.
    dek->FVersion = podmiot->FVersion = nip->FVersion = 1;
    podmiot->FPrzestrzenNazw = "p";
    nip->FPrzestrzenNazw = "etd";
    // The prefix appears on the last part of a key alone: Podmiot is asked as Dek.p:Podmiot, but
    // in the key of its child it is plain Podmiot. The list is also the expected order: an
    // element, its attributes, then its children, with no key asked twice.
    const std::vector<std::string> keys{
        "Dek", "Dek.Nag", "Dek.Nag.Kod", "Dek.Nag.Kod.wer", "Dek.p:Podmiot", "Dek.Podmiot.etd:NIP"};
    for (const auto& k : keys) owner.Value(k, Variant("v"));
    const std::string xml = model.ReturnXML();
    std::vector<std::string> asked;
    for (const auto& r : owner.ValueRequests) asked.push_back(r.Key);
    EXPECT_EQ(asked, keys);
    EXPECT_NE(xml.find("<p:Podmiot>v<etd:NIP>v</etd:NIP></p:Podmiot>"), std::string::npos) << xml;
}

// Markup survives the builder's decoding of references, and characters XML 1.0 does not allow
// never reach the declaration: each value that held one gets a line naming the field and the
// characters. Either way the document stays well formed.
TEST(Generation, ValuesMakeAWellFormedDeclaration) {
    // The trailing &amp; is literal text of five characters. It must come back unchanged, so one
    // level of escaping too few would show up as a bare ampersand.
    const std::string markup = "Sp\u00f3\u0142ka \"A&B\" <z o.o.> 'x' &amp;";
    struct Case {
        const char* name;
        std::string element, attribute;          // the values answered
        std::string elementText, attributeText;  // what the document holds
        std::vector<std::string> lines;
        Variant fixed = Variant::Null();  // of the element
    };
    // In the last row the forbidden characters are removed and the rest is kept, so "Firma A"
    // remains. The error line shows the cleaned value and names the removed characters by code
    // point. A value equal to the fixed one gives no line.
    const Case cases[] = {
        {"markup", markup, markup, markup, markup, {}},
        {"markup in a fixed value met", markup, "a", markup, "a", {}, Variant(markup)},
        {"characters outside XML",
         "Firma\x02 A\uFFFF",
         "x\x0By",
         "Firma A",
         "xy",
         {"Nazwa: element, Dek.Nazwa, Wartość: Firma A, Nr Wywołania: 0 Komunikat: Tekst "
          "zawiera znaki niedozwolone w dokumencie XML: U+0002, U+FFFF.",
          "Nazwa: opis, Wartość: xy, Nr Wywołania: 0 Komunikat: Tekst zawiera znaki "
          "niedozwolone w dokumencie XML: U+000B."}},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        TreeBuilder b(model);
        TXSDClass* nazwa = b.Element(b.Root("Dek"), "Nazwa", -1, -1, TXSDType::txsdString);
        b.Attribute(nazwa, "opis", true);
        nazwa->FFixed = c.fixed;
        owner.Value("Dek.Nazwa", Variant(c.element));
        owner.Value("Dek.Nazwa.opis", Variant(c.attribute));
        // References are decoded before parsing, so the generated text must still be valid XML
        // after one round of decoding. Escaping meant for a single pass would leave a raw < or &
        // here.
        const std::string decoded = DecodeCharacterReferences(model.ReturnXML());
        platform::XmlErrorCollector errors;
        platform::XmlDocPtr doc = platform::ParseXmlMemory(decoded, errors);
        ASSERT_TRUE(doc) << c.name << ": " << errors.Text() << "\n" << decoded;
        // Taking the first child as Nazwa relies on the output having no white space between
        // elements; indentation would put a text node first.
        xmlNode* node = xmlDocGetRootElement(doc.get())->children;
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(platform::TakeXmlString(xmlNodeGetContent(node)), c.elementText) << c.name;
        EXPECT_EQ(platform::TakeXmlString(xmlGetProp(node, platform::ToXmlChar("opis"))),
                  c.attributeText)
            << c.name;
        EXPECT_EQ(owner.ErrorLines(), c.lines) << c.name;
    }
}

TEST(Generation, HandlerErrorsAreReported) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    TXSDElement* dek = b.Root("Dek");
    b.Element(dek, "A");
    b.Element(dek, "B");
    b.Element(dek, "C");
    // Definitions are added straight to the shared unit state as key=definition. The part after
    // the equals sign is what the handlers receive as their text.
    XSDUnitState().ConditionDefinitions.Add("Dek.A=Warunek");
    XSDUnitState().ValueDefinitions.Add("Dek.B=Wartosc");
    owner.Value("Dek.C", Variant("c"));
    model.OnGetCondition = [](TXSDClass*, const std::string&, int, bool&) {
        throw std::runtime_error("Nieznany identyfikator");
    };
    model.OnGetValue = [](TXSDClass*, const std::string& def, std::uint16_t, int, bool&,
                          Variant& v) {
        if (def == "Wartosc") throw std::runtime_error("Dzielenie przez zero");
        v = Variant("c");
    };
    for (TXSDClass* n :
         {static_cast<TXSDClass*>(dek), dek->GetChild(0), dek->GetChild(1), dek->GetChild(2)}) {
        // Assigning the fields reaches all four nodes regardless of any handler already present,
        // whereas the setter leaves nodes that have one unchanged.
        n->FOnGetValue = model.OnGetValue;
        n->FOnGetCondition = model.OnGetCondition;
    }
    const std::string xml = model.ReturnXML();
    // A throwing handler must not abort generation. A failed condition leaves A out, a failed
    // value still writes B empty, and C is generated as usual.
    EXPECT_NE(xml.find("<Dek><B/><C>c</C></Dek>"), std::string::npos) << xml;
    EXPECT_EQ(owner.ErrorLines(),
              (std::vector<std::string>{
                  "Komunikat: błąd odczytu warunku: \r\nNieznany identyfikator",
                  "Komunikat: błąd odczytu wartości pola: \r\nDzielenie przez zero"}));
    ASSERT_EQ(owner.Errors.size(), 2u);
    EXPECT_EQ(owner.Errors[0].Name, "A");
    EXPECT_EQ(owner.Errors[1].Name, "B");
}

TEST(Generation, ValidationLineReportedOncePerOccurrenceNumber) {
    TOrvikXSDXML model;
    FakeFormOwner owner(model);
    TreeBuilder b(model);
    TXSDClass* poz = b.Element(b.Root("Dek"), "Poz", -1, 3);
    b.Element(poz, "Kwota", -1, -1, TXSDType::txsdDecimal)->FFractionDigits = 2;
    b.Element(poz, "Suma", -1, 2, TXSDType::txsdDecimal)->FFractionDigits = 2;
    owner.Value("Dek.Poz.Kwota", Variant(1.234));
    owner.Value("Dek.Poz.Suma", Variant(1.234));
    const std::string xml = model.ReturnXML();
    // The value 1.234 is adjusted to two fraction digits in the document, while the error lines
    // keep the value as it was answered.
    EXPECT_EQ(Count(xml, "<Kwota>1.24</Kwota>"), 3u) << xml;
    const std::string tail = ", Wartość: 1,234, Nr Wywołania: ";
    const std::string message = " Komunikat: Ilość cyfr po przecinku przekracza 2.";
    // Nine values fail: three of Kwota and six of Suma. Lines that are equal in text are reported
    // once, so Kwota gives one line with number 0, and Suma, with two occurrences in each Poz,
    // gives one for 0 and one for 1.
    EXPECT_EQ(owner.ErrorLines(), (std::vector<std::string>{
                                      "Nazwa: element, Dek.Poz.Kwota" + tail + "0" + message,
                                      "Nazwa: element, Dek.Poz.Suma" + tail + "0" + message,
                                      "Nazwa: element, Dek.Poz.Suma" + tail + "1" + message,
                                  }));
    EXPECT_EQ(owner.Errors[0].Name, "element, Kwota");
}

TEST(Generation, RepeatedValuesOfAUniqueConstraint) {
    // The document element's constraint sees the whole document; an inner element's
    // constraint sees its occurrence wrapped in a copy of the document element.
    struct Case {
        const char* name;
        bool onDocumentElement;
        std::vector<const char*> codes;
        const char* message;  // empty: no repetition
    };
    // Values are compared without regard to case, so "ab" and "AB" collide, and the message shows
    // the upper-case form, [X] for "x".
    const Case cases[] = {
        {"document element, repeated in another case",
         true,
         {"ab", "cd", "AB"},
         "UniqueName: klucz Elemet: p:Poz->p:Kod Wartość: [AB]"},
        {"document element, all different", true, {"ab", "cd"}, ""},
        {"inner element",
         false,
         {"x", "y", "x"},
         "UniqueName: klucz Elemet: p:Poz->p:Kod Wartość: [X]"},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        FakeFormOwner owner(model);
        // The selector and field use prefix p, which is declared both here, among the schema's
        // namespace lines, and by a required fixed attribute that puts xmlns:p into the document.
        model.FAtrybutySchemy.Add("xmlns:p=urn:p");
        TreeBuilder b(model);
        TXSDElement* dek = b.Root("Dek", 1, "p");
        b.Attribute(dek, "xmlns:p", true, Variant("urn:p"));
        TXSDClass* owner_ = dek;
        if (!c.onDocumentElement) owner_ = b.Element(dek, "Lista");
        TXSDClass* poz = b.Element(owner_, "Poz", -1, static_cast<int>(c.codes.size()));
        b.Element(poz, "Kod", -1, -1, TXSDType::txsdString);
        auto* unique = model.NewObject<TXSDUnique>();
        unique->FName = "klucz";
        unique->FSelector = "p:Poz";
        unique->FFields = {"p:Kod"};
        owner_->FUniqueList = std::make_unique<TXSDUniqueListInternal>(&model);
        owner_->FUniqueList->AddObject("klucz", unique);
        const auto codes = c.codes;
        owner.Value(c.onDocumentElement ? "Dek.p:Poz" : "Dek.Lista.p:Poz");
        // Kod has no bounds of its own and so receives the number of its Poz; occurrence 2 of Poz
        // picks codes[2]. Poz repeats exactly as often as there are codes, which keeps the index
        // in range.
        owner.Value(c.onDocumentElement ? "Dek.Poz.p:Kod" : "Dek.Lista.Poz.p:Kod",
                    [codes](int n) { return Variant(codes.at(static_cast<std::size_t>(n))); });
        // The null answer makes the required attribute fall back to its fixed value urn:p.
        owner.Value("p:Dek.xmlns:p");
        model.ReturnXML();
        const std::string expected = c.message;
        if (expected.empty()) {
            EXPECT_TRUE(owner.ErrorLines().empty()) << c.name;
        } else {
            EXPECT_EQ(owner.ErrorLines(),
                      (std::vector<std::string>{
                          "Komunikat: Wystąpiło niedozwolone powtórzenie danych: \r\n" + expected}))
                << c.name;
        }
    }
}

TEST(Generation, TypeCodesOfValueRequests) {
    struct Case {
        TXSDType type;
        int fractionDigits;
        Variant minInclusive;
        std::uint16_t element, attribute;
    };
    // The element code can depend on facets, the attribute code on the type alone. A decimal is 6
    // with no digit limit or with 2, but 5 with 3. A byte whose lower bound is written "01" gets
    // 256, the string code, while "-5" keeps 16. A result of 0 marks types without a code.
    const Case cases[] = {
        {TXSDType::txsdString, -1, {}, 256, 256},
        {TXSDType::txsd1type, -1, {}, 256, 0},
        {TXSDType::txsdBoolean, -1, {}, 11, 11},
        {TXSDType::txsdDecimal, -1, {}, 6, 5},
        {TXSDType::txsdDecimal, 2, {}, 6, 5},
        {TXSDType::txsdDecimal, 3, {}, 5, 5},
        {TXSDType::txsdDate, -1, {}, 7, 7},
        {TXSDType::txsdGYear, -1, {}, 3, 3},
        {TXSDType::txsdInteger, -1, {}, 20, 20},
        {TXSDType::txsdShort, -1, {}, 2, 2},
        {TXSDType::txsdByte, -1, {}, 16, 16},
        {TXSDType::txsdByte, -1, Variant("01"), 256, 16},
        {TXSDType::txsdByte, -1, Variant("-5"), 16, 16},
        {TXSDType::txsdUnsignedInt, -1, {}, 19, 19},
        {TXSDType::txsdUnsignedShort, -1, {}, 18, 18},
        {TXSDType::txsdUnsignedByte, -1, {}, 17, 17},
        {TXSDType::txsdNegativeInteger, -1, {}, 0, 0},
        {TXSDType::txsdGMonth, -1, {}, 0, 0},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        TXSDClass node(&model);
        node.FBaseType = c.type;
        node.FFractionDigits = c.fractionDigits;
        node.FMinInclusive = c.minInclusive;
        EXPECT_EQ(VarTypeOfNode(node), c.element) << static_cast<int>(c.type);
        EXPECT_EQ(VarTypeOfXSDType(c.type), c.attribute) << static_cast<int>(c.type);
    }
}

}  // namespace
}  // namespace qo::formmodel
