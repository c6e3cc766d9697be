/*
 * The tests write small schema sets to a temporary folder, or take fixture sets, build a model
 * from them with BuildModel and check the resulting class tree. A build starts at the main schema,
 * follows its includes and imports through the given folders or a supplier callback, fills the
 * class list and ends by choosing a document element. Failures leave no document element and add
 * lines to BuildErrors; some are also raised as message boxes, which RecordBoxes collects and so
 * must be set up before the build. Larger trees are compared as saved XML with golden files.
 */
#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "tests/formmodel/model_test_support.h"
#include "tests/support/test_paths.h"

namespace qo::formmodel {
namespace {

using test::BuildModel;
using test::FoldersUnder;
using test::SavedModelText;
using test::TempDir;

// Looks up a class by its list key, which carries the prefix when the schema's namespace has one,
// as in t:TKod. The pointer refers to an object held in the model's list, so it must not be used
// after the model is gone. Gives null when the key is absent.
TXSDClass* FindClass(const TOrvikXSDXML& model, const std::string& key) {
    const int i = model.FListOfXSDClass.IndexOf(key);
    return i < 0 ? nullptr : model.FListOfXSDClass.Classes(i);
}

// Searches depth first for a title but goes down only through untitled nodes, such as the sequence
// or choice between an element and its children. A match inside another titled element is not
// found, so deeper elements are reached by nesting calls: first Naglowek, then KodFormularza
// within it. A null node gives null, which lets those calls nest without a check between them.
TXSDClass* FindChild(TXSDClass* node, const std::string& title) {
    if (!node) return nullptr;
    for (int i = 0; i < node->ChildCount(); ++i) {
        TXSDClass* c = node->GetChild(i);
        if (c->Title() == title) return c;
        // An untitled node is a container and is looked through; a titled one is an element of its
        // own and ends the search on that branch.
        if (c->Title().empty())
            if (TXSDClass* found = FindChild(c, title)) return found;
    }
    return nullptr;
}

// The prefix is used for the schema tags and also declared for the XML Schema namespace, so body
// has to use the same one. The extra text goes straight into the start tag after a closing quote
// and must begin with a space.
std::string Schema(const std::string& prefix, const std::string& body,
                   const std::string& extra = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix + ":schema xmlns:" + prefix +
           "=\"http://www.w3.org/2001/XMLSchema\"" + extra + ">" + body + "</" + prefix +
           ":schema>";
}

TEST(SchemaWalk, Constructs) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // "main.xsd" first
        std::function<void(TOrvikXSDXML&, const std::vector<std::string>&)> check;
    };
    const std::string root =
        "<xs:element name=\"R\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"A\" type=\"xs:string\" maxOccurs=\"unbounded\"/>"
        "<xs:element name=\"B\" type=\"xs:int\" minOccurs=\"0\" maxOccurs=\"5\"/>"
        "</xs:sequence></xs:complexType></xs:element>";
    const Case cases[] = {
        {"xs prefix, unbounded as 300",
         {{"main.xsd", Schema("xs", root)}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             EXPECT_EQ(m.FXsdName, "xs");
             EXPECT_EQ(m.FXsd0Name, "xs");
             TXSDClass* a = FindChild(m.DocumentElement(), "A");
             TXSDClass* b = FindChild(m.DocumentElement(), "B");
             ASSERT_TRUE(a && b);
             // Unbounded is stored as 300, while a written limit such as the 5 of B is kept as it
             // is.
             EXPECT_EQ(a->MaxOccurs(), 300);
             EXPECT_EQ(b->MaxOccurs(), 5);
             EXPECT_EQ(b->MinOccurs(), 0);
             EXPECT_EQ(b->BaseType(), TXSDType::txsdInt);
         }},
        {"other prefix's constructs are not recognised",
         {{"main.xsd",
           Schema("xs", "<xsd:element xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" name=\"X\"/>" +
                            root)}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             // X is in the right namespace, but under xsd, while the schema element itself uses
             // xs. Constructs are recognised by the prefix of the schema element, not by
             // namespace. R shows that the rest of the file is still read.
             EXPECT_EQ(FindClass(m, "X"), nullptr);
             EXPECT_NE(FindClass(m, "R"), nullptr);
         }},
        {"attribute enumeration gives fixed and default",
         {{"main.xsd",
           Schema("xsd",
                  "<xsd:element name=\"R\"><xsd:complexType><xsd:attribute name=\"kod\">"
                  "<xsd:simpleType><xsd:restriction base=\"xsd:string\">"
                  "<xsd:enumeration value=\"A\"/><xsd:enumeration value=\"B\"/>"
                  "<xsd:enumeration value=\"C\"/></xsd:restriction></xsd:simpleType>"
                  "</xsd:attribute></xsd:complexType></xsd:element>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             TXSDClass* r = FindClass(m, "R");
             ASSERT_NE(r, nullptr);
             const int i = r->FAttributeList.IndexOf("kod");
             ASSERT_GE(i, 0);
             auto* a = static_cast<TXSDAttribute*>(r->FAttributeList.Objects(i));
             // The enumeration values A, B and C are spread by position: the first becomes the
             // fixed value, the second the default, and C appears in neither.
             EXPECT_EQ(a->FFixed.RawString(), "A");
             EXPECT_EQ(a->FDefault.RawString(), "B");
             EXPECT_EQ(a->FType, TXSDType::txsdString);
             // The values belong to the attribute and must not turn into allowed values of the
             // element that owns it.
             EXPECT_EQ(r->FEnumerations.Count(), 0);
         }},
        {"recursive type stops expanding",
         {{"main.xsd", Schema("xsd",
                              "<xsd:complexType name=\"TWezel\"><xsd:sequence>"
                              "<xsd:element name=\"Nazwa\" type=\"xsd:string\"/>"
                              "<xsd:element name=\"Wezel\" type=\"TWezel\" minOccurs=\"0\"/>"
                              "</xsd:sequence></xsd:complexType>"
                              "<xsd:element name=\"Drzewo\" type=\"TWezel\"/>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             ASSERT_NE(m.DocumentElement(), nullptr);
             TXSDClass* inner = FindChild(m.DocumentElement(), "Wezel");
             ASSERT_NE(inner, nullptr);
             // Drzewo expands TWezel into Nazwa and Wezel. The inner Wezel is of TWezel again, so
             // it stays without children and only keeps the type's name in OldFType. Without this
             // stop the expansion would not end.
             EXPECT_EQ(inner->ChildCount(), 0);
             EXPECT_EQ(inner->OldFType, "TWezel");
             // Saving walks the whole tree, so this also shows that the recursive type left no
             // node containing itself.
             EXPECT_FALSE(SavedModelText(m).empty());
         }},
        {"choice of sequences keeps every sequence, a repeated title once",
         {{"main.xsd",
           Schema("xsd",
                  "<xsd:element name=\"R\"><xsd:complexType><xsd:choice>"
                  "<xsd:sequence><xsd:element name=\"NIP\"/></xsd:sequence>"
                  "<xsd:sequence><xsd:element name=\"PESEL\"/><xsd:element name=\"PESEL\"/>"
                  "</xsd:sequence></xsd:choice></xsd:complexType></xsd:element>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             // The choice lies two levels below the root, with one node between them.
             TXSDClass* choice = m.DocumentElement()->GetChild(0)->GetChild(0);
             EXPECT_TRUE(choice->FIsChoicePackage);
             ASSERT_EQ(choice->ChildCount(), 2);
             // The second sequence declares PESEL twice and keeps it once. The first sequence,
             // with NIP, is a separate child of the choice, hence the count of two above.
             EXPECT_EQ(choice->GetChild(1)->ChildCount(), 1);
         }},
        {"PozycjeSzczegolowe is never the root",
         {{"main.xsd", Schema("xsd",
                              "<xsd:element name=\"PozycjeSzczegolowe\"/>"
                              "<xsd:element name=\"Deklaracja\"/>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             // PozycjeSzczegolowe is declared first, so taking the first top-level element would
             // pick the wrong root.
             ASSERT_NE(m.DocumentElement(), nullptr);
             EXPECT_EQ(m.DocumentElement()->Title(), "Deklaracja");
         }},
        {"only PozycjeSzczegolowe: no root",
         {{"main.xsd", Schema("xsd", "<xsd:element name=\"pozycjeszczegolowe\"/>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>& boxes) {
             // The name is written in lower case here and still skipped, so the comparison ignores
             // case.
             EXPECT_EQ(m.DocumentElement(), nullptr);
             const std::string text =
                 "Nastąpił błąd odczytu pliku - nie znaleziono głównego elementu!";
             // The same text reaches the user and the caller: the box puts a warning word in
             // front, while BuildErrors keeps the bare message.
             EXPECT_EQ(boxes, std::vector<std::string>{"UWAGA!: " + text});
             EXPECT_EQ(m.BuildErrors(), std::vector<std::string>{text});
         }},
        {"root not in the class list",
         {{"main.xsd",
           Schema("xsd",
                  "<xsd:element name=\"R\" type=\"T\"><xsd:simpleType>"
                  "<xsd:restriction base=\"xsd:int\"/></xsd:simpleType></xsd:element>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>& boxes) {
             // R has a type attribute and an inline simple type at once and does not reach the
             // class list. The root is looked up there by name, so the build reports it and leaves
             // no document element.
             EXPECT_EQ(m.DocumentElement(), nullptr);
             const std::string text = "Nie znaleziono obiektu \"R\" na liscie klas";
             EXPECT_EQ(boxes, std::vector<std::string>{"UWAGA!: " + text});
             EXPECT_EQ(m.BuildErrors(), std::vector<std::string>{text});
         }},
        {"duplicate import queued once, its file found by name only",
         {{"main.xsd", Schema("xsd",
                              "<xsd:import namespace=\"http://x/typy/\" "
                              "schemaLocation=\"http://x/typy/Typy.xsd\"/>"
                              "<xsd:import namespace=\"http://x/typy/\" "
                              "schemaLocation=\"../../typy/Typy.xsd\"/>"
                              "<xsd:element name=\"R\" type=\"t:TKod\"/>",
                              " xmlns:t=\"http://x/typy/\"")},
          {"sub/typy.XSD",
           Schema("xsd",
                  "<xsd:simpleType name=\"TKod\"><xsd:restriction "
                  "base=\"xsd:date\"/></xsd:simpleType>",
                  " xmlns:t=\"http://x/typy/\" targetNamespace=\"http://x/typy/\"")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             // The two imports give different locations with the same file name, and the list is
             // keyed by that name, so the file is queued once. It lies on disk as sub/typy.XSD,
             // which shows that the search ignores both the folders in the location and the case
             // of letters.
             ASSERT_EQ(m.FListOfFiles.Count(), 1);
             EXPECT_EQ(m.FListOfFiles.Strings(0), "Typy.xsd");
             EXPECT_EQ(m.FSciezkiPlikow.Count(), 2);
             // The import's namespace is the one the main schema declares as xmlns:t, so the
             // file's types are listed under t. That is the key the type attribute of R refers to.
             EXPECT_EQ(m.DajPrzestrzenNazw("Typy.xsd"), "t");
             EXPECT_NE(FindClass(m, "t:TKod"), nullptr);
             ASSERT_NE(m.DocumentElement(), nullptr);
             // R gets its base type through the imported TKod, which restricts xsd:date.
             EXPECT_EQ(m.DocumentElement()->BaseType(), TXSDType::txsdDate);
             EXPECT_TRUE(m.BuildErrors().empty());
         }},
        {"further file missing ends the build with an error line",
         {{"main.xsd", Schema("xsd",
                              "<xsd:include schemaLocation=\"http://x/Brak.xsd\"/>"
                              "<xsd:element name=\"R\"/>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             // R needs nothing from the missing file, yet the build stops without a root. A partly
             // read schema set is not passed on as a model.
             EXPECT_EQ(m.DocumentElement(), nullptr);
             ASSERT_EQ(m.BuildErrors().size(), 1u);
             // The message names the location as the schema writes it. Only the start is compared,
             // and the whole line is printed on failure.
             EXPECT_EQ(
                 m.BuildErrors()[0].rfind("Nie można odczytać pliku schematu http://x/Brak.xsd", 0),
                 0u)
                 << m.BuildErrors()[0];
         }},
        {"unreadable main file",
         {{"main.xsd", "<xsd:schema"}},
         [](TOrvikXSDXML& m, const std::vector<std::string>& boxes) {
             EXPECT_EQ(m.DocumentElement(), nullptr);
             EXPECT_EQ(boxes, std::vector<std::string>{"UWAGA!: Wybrany plik jest nieprawidlowy"});
             ASSERT_EQ(m.BuildErrors().size(), 1u);
             // The error line goes further than the box: the same sentence, then a colon and
             // details that the test leaves open.
             EXPECT_EQ(m.BuildErrors()[0].rfind("Wybrany plik jest nieprawidlowy: ", 0), 0u);
         }},
        {"top-level simple type's description taken once",
         {{"main.xsd", Schema("xsd",
                              "<xsd:simpleType name=\"TKwota\"><xsd:annotation>"
                              "<xsd:documentation> Kwota w zł i gr </xsd:documentation>"
                              "<xsd:documentation>z groszami</xsd:documentation></xsd:annotation>"
                              "<xsd:restriction base=\"xsd:decimal\"/></xsd:simpleType>"
                              "<xsd:element name=\"R\" type=\"TKwota\"><xsd:annotation>"
                              "<xsd:documentation>Kwota</xsd:documentation></xsd:annotation>"
                              "</xsd:element>")}},
         [](TOrvikXSDXML& m, const std::vector<std::string>&) {
             TXSDClass* kwota = FindClass(m, "TKwota");
             ASSERT_NE(kwota, nullptr);
             // Spaces around each documentation text are cut and the texts joined by one space, so
             // two nodes give one description. A second reading of the same type would show up
             // here as repeated text.
             EXPECT_EQ(kwota->Documentation(), "Kwota w zł i gr z groszami");
             ASSERT_NE(m.DocumentElement(), nullptr);
             // R has its own annotation, which must win over the description of its type TKwota.
             EXPECT_EQ(m.DocumentElement()->Documentation(), "Kwota");
         }},
        {"a schema declaring entities is refused, none of them read",
         {{"main.xsd",
           "<?xml version=\"1.0\"?><!DOCTYPE xsd:schema [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
           "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><xsd:element name=\"R\">"
           "<xsd:annotation><xsd:documentation>[&e;]</xsd:documentation></xsd:annotation>"
           "</xsd:element></xsd:schema>"}},
         [](TOrvikXSDXML& m, const std::vector<std::string>& boxes) {
             EXPECT_EQ(m.DocumentElement(), nullptr);
             // The entity points to a file on the machine. Refusing the whole schema keeps that
             // file's content out of the description, and the user sees the general message for a
             // bad main file.
             EXPECT_EQ(boxes, std::vector<std::string>{"UWAGA!: Wybrany plik jest nieprawidlowy"});
             ASSERT_EQ(m.BuildErrors().size(), 1u);
             EXPECT_NE(m.BuildErrors()[0].find("deklaruje encje w DTD"), std::string::npos)
                 << m.BuildErrors()[0];
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made anew for each case and outlives the build and the checks, so no case
        // finds another one's files.
        TempDir dir;
        for (const auto& [name, text] : c.files) dir.Write(name, text);
        TOrvikXSDXML model;
        std::vector<std::string> boxes;
        // Set before BuildModel because the boxes are raised during the build.
        test::RecordBoxes(model, boxes);
        BuildModel(model, dir.Path() / "main.xsd", FoldersUnder(dir.Path()));
        c.check(model, boxes);
    }
}

TEST(SchemaWalk, SupplierGetsTheLocationOfFilesNotFound) {
    TempDir dir;
    const auto main =
        dir.Write("main.xsd", Schema("xsd",
                                     "<xsd:include schemaLocation=\"http://x/a/Typy.xsd\"/>"
                                     "<xsd:element name=\"R\" type=\"TKod\"/>"));
    TOrvikXSDXML model;
    std::vector<std::string> asked;
    // Only the included address gets an answer. For the main schema the supplier returns nothing,
    // and the build goes on with the file on disk.
    model.OnGetXSDStream = [&](void*, const std::string& url) -> std::optional<std::string> {
        asked.push_back(url);
        if (url != "http://x/a/Typy.xsd") return std::nullopt;
        return Schema("xsd",
                      "<xsd:simpleType name=\"TKod\"><xsd:restriction base=\"xsd:gYear\"/>"
                      "</xsd:simpleType>");
    };
    BuildModel(model, main, {dir.Path()});
    // The supplier is asked for the main schema by its path first, then for the include by its
    // full location, not just the file name. The exact list also shows that neither is asked for
    // twice.
    EXPECT_EQ(asked, (std::vector<std::string>{main.string(), "http://x/a/Typy.xsd"}));
    ASSERT_NE(model.DocumentElement(), nullptr);
    // TKod is declared only in the supplied text, so this base type proves that the text was read
    // as a schema.
    EXPECT_EQ(model.DocumentElement()->BaseType(), TXSDType::txsdGYear);
    // Only files read from disk are recorded; the schema that came from the supplier adds no
    // entry.
    EXPECT_TRUE(model.FRealInternalFiles.size() == 1 &&
                model.FRealInternalFiles[0] == main.string());
}

TEST(SchemaWalk, SchemaLocationNeverLeavesTheFolders) {
    TempDir dir;
    // The file really exists at the place the relative location points to, so the first build
    // fails because of the folder rule and not because the file is missing.
    dir.Write("outside/Typy.xsd", Schema("xsd", "<xsd:simpleType name=\"TKod\"/>"));
    const auto main =
        dir.Write("forms/main.xsd", Schema("xsd",
                                           "<xsd:include schemaLocation=\"../outside/Typy.xsd\"/>"
                                           "<xsd:element name=\"R\" type=\"TKod\"/>"));
    TOrvikXSDXML model;
    BuildModel(model, main, {});  // no folders given: the main schema's own
    EXPECT_EQ(model.DocumentElement(), nullptr);
    ASSERT_EQ(model.BuildErrors().size(), 1u);
    // The error names the location as written, so the user can see which include was not found.
    EXPECT_NE(model.BuildErrors()[0].find("../outside/Typy.xsd"), std::string::npos);
    // The outside file must not have been opened at all, so the main schema is the only one
    // recorded.
    EXPECT_EQ(model.FRealInternalFiles, std::vector<std::string>{main.string()});

    TOrvikXSDXML allowed;
    // Once the outside folder is given, the same include is found there by its file name. The
    // relative path in the schema plays no part in permitting it.
    BuildModel(allowed, main, {dir.Path() / "outside"});
    ASSERT_NE(allowed.DocumentElement(), nullptr);
    EXPECT_TRUE(allowed.BuildErrors().empty());
}

TEST(SchemaWalk, NamespacePrefixOfAFile) {
    TOrvikXSDXML model;
    // The lists are filled by hand because the lookup needs only them, not a build. Each entry is
    // a name and a value joined by an equals sign: prefix and namespace, file and location, or
    // imported namespace and location.
    model.FAtrybutySchemy.Add("xmlns:etd=http://crd.gov.pl/xml/schematy/typy/");
    model.FAtrybutySchemy.Add("xmlns:kk=urn:kody");
    model.FSciezkiPlikow.Add("Typy.xsd=http://crd.gov.pl/xml/schematy/typy/Typy.xsd");
    model.FAdditionalNameSpace.Add("urn:kody=http://x/kody/KodyKrajow.xsd");
    struct Case {
        const char* file;
        std::uint8_t version;
        const char* prefix;
    };
    // For Typy.xsd, cutting the file name off its location leaves the namespace declared for etd.
    // For KodyKrajow.xsd, the import entry leads from the location to urn:kody and from there to
    // kk, whether the file is given by bare name or full location.
    const Case cases[] = {
        {"Typy.xsd", 0, "etd"},       // its location's folder is a namespace
        {"KodyKrajow.xsd", 0, "kk"},  // its location is an import's
        {"http://x/kody/KodyKrajow.xsd", 0, "kk"},
        {"Inne.xsd", 0, ""},
        {"Inne.xsd", 1, "tns"},  // the target namespace's prefix
    };
    // Set before the first case, so the empty result for Inne.xsd at version 0 shows that the
    // target prefix is a fallback only for the later version.
    model.FTargetSpaceName = "tns";
    for (const auto& c : cases) {
        model.SetVersion(c.version);
        EXPECT_EQ(model.DajPrzestrzenNazw(c.file), c.prefix) << c.file;
    }
}

// The document tree in the saved-model format, compared with a file kept beside the
// tests; QO_UPDATE_GOLDEN=1 rewrites the files.
void ExpectGoldenTree(TOrvikXSDXML& model, const std::string& golden) {
    // The streamed message is evaluated only when the check fails, and then the list has a first
    // line to show.
    ASSERT_TRUE(model.BuildErrors().empty()) << model.BuildErrors()[0];
    ASSERT_NE(model.DocumentElement(), nullptr);
    platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
    xmlNode* root = xmlNewNode(nullptr, platform::ToXmlChar("c4"));
    xmlDocSetRootElement(doc.get(), root);
    ASSERT_TRUE(model.DocumentElement()->SaveObjectToXml(root));
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &mem, &size, "UTF-8", 1);
    // The dump allocates the buffer and leaves it to the caller. The owner is set up before the
    // text is copied, so the buffer is freed even if the copy throws.
    platform::XmlCharPtr owned(mem);
    const std::string text(platform::FromXmlChar(owned.get()), static_cast<std::size_t>(size));
    const auto file = qo::test::Fixture("formmodel/golden") / golden;
    // Only a value starting with 1 rewrites the file; an empty variable or 0 leaves it alone.
    if (const char* update = std::getenv("QO_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the comparison below
        // reads the complete new file. A run that updates therefore compares the text with itself
        // and says nothing about changes; those show in the rewritten file.
        std::ofstream(file, std::ios::binary) << text;
    }
    EXPECT_EQ(text, test::ReadFile(file)) << "golden " << golden;
}

TEST(SchemaWalk, GoldenTreeOfTheSmallSet) {
    const auto dir = qo::test::Fixture("formmodel/small");
    TOrvikXSDXML model;
    BuildModel(model, dir / "main.xsd", FoldersUnder(dir));
    ExpectGoldenTree(model, "small.c4.xml");

    // Spot checks of what the golden file holds.
    TXSDElement* root = model.DocumentElement();
    EXPECT_EQ(root->FullTitle(), "tns:Deklaracja");
    EXPECT_EQ(model.Version(), 1);
    EXPECT_EQ(model.FTargetSpaceName, "tns");
    // KodFormularza lies inside the titled Naglowek, where a single search from the root does not
    // look, hence one call for each level.
    TXSDClass* kod = FindChild(FindChild(root, "Naglowek"), "KodFormularza");
    ASSERT_NE(kod, nullptr);
    EXPECT_TRUE(kod->FIsExtension);
    ASSERT_EQ(kod->FAttributeList.Count(), 2);
    // The cast relies on the attribute list holding only attributes, and the index relies on their
    // order in the schema.
    EXPECT_EQ(static_cast<TXSDAttribute*>(kod->FAttributeList.Objects(0))->FFixed.RawString(),
              "ZZ-1 (1)");
    TXSDClass* wiersz = FindChild(FindChild(root, "Pozycje"), "Wiersz");
    ASSERT_NE(wiersz, nullptr);
    EXPECT_EQ(wiersz->MaxOccurs(), 300);
    ASSERT_NE(root->FUniqueList, nullptr);
    EXPECT_EQ(root->FUniqueList->Strings(0), "UnikalnyWiersz");
    ASSERT_EQ(root->FAttributeList.Count(), 2);  // xmlns:etd and xmlns:tns
}

TEST(SchemaWalk, GoldenTreesOfMinistrySets) {
    // The macro declares dir, which the lines below use as the folder of the ministry sets.
    QO_REQUIRE_MINISTRY(dir);
    for (const char* set : {"JPK_V7M_1", "PIT-11"}) {
        SCOPED_TRACE(set);
        TOrvikXSDXML model;
        BuildModel(model, dir / set / "main.xsd", FoldersUnder(dir / set));
        // The golden file is named after the set, so PIT-11 is compared with PIT-11.c4.xml. A new
        // set needs both an entry in the list and its golden file.
        ExpectGoldenTree(model, std::string(set) + ".c4.xml");
    }
}

TEST(SchemaWalk, MinistrySetShapes) {
    QO_REQUIRE_MINISTRY(dir);
    TOrvikXSDXML model;
    BuildModel(model, dir / "PIT-11" / "main.xsd", FoldersUnder(dir / "PIT-11"));
    TXSDElement* root = model.DocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FullTitle(), "tns:Deklaracja");
    // The name is barred only from being the root; below Deklaracja the element stays in the tree.
    EXPECT_NE(FindChild(root, "PozycjeSzczegolowe"), nullptr);
    TXSDClass* kod = FindChild(FindChild(root, "Naglowek"), "KodFormularza");
    ASSERT_NE(kod, nullptr);
    // The flag may sit on the element or on its first child, and either is accepted. The child is
    // looked at only when the element's own flag is not set.
    EXPECT_TRUE(kod->FIsSimpleContent || kod->GetChild(0)->FIsSimpleContent);
    EXPECT_GT(kod->FAttributeList.Count(), 0);
    // Every imported schema was read, each under the prefix its namespace declares.
    EXPECT_EQ(model.FListOfFiles.Count(), 5);
    // The key has the etd prefix, so the type was read from an imported file and filed under the
    // prefix of that file's namespace.
    EXPECT_NE(FindClass(model, "etd:TKwota2Nieujemna"), nullptr);
}

}  // namespace
}  // namespace qo::formmodel
