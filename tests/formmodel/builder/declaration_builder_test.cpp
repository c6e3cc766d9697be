/*
 * Checks how the builder finds a definition, its include files and its schemas, and how a
 * generation runs from the start script to the release of its model. BuilderFixture ties a builder
 * to one form and a temporary host folder and collects the report lines, which show the sources
 * that were read. Prepare loads the definition, runs its start script and leaves the model in
 * place; a successful GenerateXML goes through to the document and lets the model go. The last
 * test covers the decoding of character references on plain strings.
 */
#include "formmodel/builder/declaration_builder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "formmodel/builder/character_references.h"
#include "tests/formmodel/builder_test_support.h"
#include "tests/formmodel/model_test_support.h"

namespace qo::formmodel {
namespace {

// The outputs of one GenerateXML call. userBreak starts as true, so a test that finds it false
// knows that the call has set it.
struct Generation {
    bool result = false;
    std::string xml, forUser, attachments;
    bool userBreak = true;
};

// The form's DigX name is what the builder looks up, as PIT11_29.DIGX when it searches folders.
// The libraries are declared before the builder and so outlive it. The report callback holds this,
// so a fixture must stay where it was built.
struct BuilderFixture {
    BuilderFixture() {
        builder.SetHostFolder(host.Path());
        builder.SetTaxOfficeLibraries(&usadr, &upo);
        builder.OnAddRaport = [this](TDataXSDXML*, const std::string& tx) { report.push_back(tx); };
        form.SetProjectSymbol("PIT11");
        form.SetAliasSymbol("PIT-11");
        form.SetDigXName("PIT11_29");
        builder.SetMainFormulDataToXML(&form);
    }
    Generation Generate(bool silent = true) {
        Generation r;
        r.result = builder.GenerateXML(false, silent, r.xml, r.forUser, r.attachments, r.userBreak);
        return r;
    }

    test::TempDir host;
    TGlobalRec usadr{{}};
    TUPOLib upo{{}};
    TDataXSDXML builder;
    TFormulData form;
    std::vector<std::string> report;
};

// The order is registered definition, owner's callback, host folder, DigX subfolder. A case also
// fills the places that come after the one under test, so the report proves which was taken. Only
// files leave reading lines; a definition from memory leaves none.
TEST(DeclarationBuilder, DefinitionLookupOrder) {
    const std::string digx = test::MinimalDigx("procedure Start; begin Eksport('START') := 1 end;");
    struct Case {
        const char* name;
        bool registered, supplied, inHost, inDigXFolder;
        std::vector<std::string> report;
    } cases[] = {
        {"registered", true, true, true, true, {}},
        {"supplied by the owner", false, true, true, true, {}},
        {"host folder",
         false,
         false,
         true,
         true,
         {"Czytanie pliku definicji: {host}/PIT11_29.DIGX",
          "Czytanie zakończone (wielkość pliku: {size}B)"}},
        {"DigX subfolder",
         false,
         false,
         false,
         true,
         {"Czytanie pliku definicji: {host}/DigX/PIT11_29.DIGX",
          "Czytanie zakończone (wielkość pliku: {size}B)"}},
        {"missing",
         false,
         false,
         false,
         false,
         {"<b><font color=\"Red\">Błąd: Nie odnaleziono danych PIT11_29.DIGX.</font></b>",
          "Nie odnaleziono danych PIT11_29.DIGX."}},
    };
    for (const auto& c : cases) {
        BuilderFixture f;
        if (c.registered) {
            // The folder does not exist, which does no harm because the data is given: only the
            // file's base name serves as the identifier, whatever its case.
            EXPECT_TRUE(f.builder.AddDigX("/nie/ma/pit11_29.digx", digx));
        }
        int supplied = 0;
        if (c.supplied)
            f.builder.OnLoadDIGX = [&](TDataXSDXML*, const std::string& name, std::string& s) {
                // Counted because the callback has to be called exactly once, and not at all when
                // a registered definition was found first.
                ++supplied;
                EXPECT_EQ(name, "PIT11_29");
                s = digx;
                return true;
            };
        if (c.inHost) f.host.Write("PIT11_29.DIGX", digx);
        if (c.inDigXFolder) f.host.Write("DigX/PIT11_29.DIGX", digx);
        std::vector<std::string> expected;
        // Taken by copy so that the marks can be filled in: the folder and the size in bytes are
        // known only at run time.
        for (std::string line : c.report) {
            if (auto at = line.find("{host}"); at != std::string::npos)
                line.replace(at, 6, f.host.Path().string());
            if (auto at = line.find("{size}"); at != std::string::npos)
                line.replace(at, 6, std::to_string(digx.size()));
            expected.push_back(line);
        }
        const bool prepared = f.builder.Prepare(false, true);
        EXPECT_EQ(prepared, std::string(c.name) != "missing") << c.name;
        EXPECT_EQ(f.report, expected) << c.name;
        EXPECT_EQ(supplied, c.supplied && !c.registered ? 1 : 0) << c.name;
        if (prepared) {
            // The value is exported by the start script, so its key shows that Prepare has run
            // that script.
            EXPECT_TRUE(f.builder.ExportValues().IsKey("START")) << c.name;
        }
    }
}

// Include lines of a definition's scripts are found beside the definition, then in the other
// definition folders, and never outside them.
TEST(DeclarationBuilder, IncludesResolveInTheDefinitionFolders) {
    // The included file defines Stawka and the definition's start script exports its result. An
    // exported 19 therefore proves that the include was found.
    const std::string common = "function Stawka: Integer; begin Result := 19 end;";
    const auto digx = [](const std::string& name) {
        return test::MinimalDigx("{$I " + name +
                                 "}\nprocedure Start; begin Eksport('STAWKA') := Stawka end;");
    };
    struct Case {
        const char* name;
        const char* definitionAt;  // under the host folder; "" registered as data, "*" elsewhere
        const char* includeAt;     // where the include file lies ("*": beside the elsewhere one)
        const char* includeName;
        bool found;
    };
    // The first case also asks for the file in another letter case. In the last two the file does
    // lie where the name points, yet a name with a folder part is refused.
    const Case cases[] = {
        {"beside a definition in DigX", "DigX/PIT11_29.DIGX", "DigX/WSPOLNE.PAS", "wspolne.pas",
         true},
        {"host folder for a definition in DigX", "DigX/PIT11_29.DIGX", "WSPOLNE.PAS", "WSPOLNE.PAS",
         true},
        {"DigX folder for a definition in the host folder", "PIT11_29.DIGX", "DigX/WSPOLNE.PAS",
         "WSPOLNE.PAS", true},
        {"beside a definition registered from its file", "*", "*", "WSPOLNE.PAS", true},
        {"host folder for a definition given as data", "", "WSPOLNE.PAS", "WSPOLNE.PAS", true},
        {"never above the folders", "DigX/PIT11_29.DIGX", "WSPOLNE.PAS", "../WSPOLNE.PAS", false},
        {"never in a subfolder", "PIT11_29.DIGX", "DigX/WSPOLNE.PAS", "DigX/WSPOLNE.PAS", false},
    };
    for (const auto& c : cases) {
        BuilderFixture f;
        test::TempDir elsewhere;
        const std::string definition = digx(c.includeName);
        const std::string at = c.definitionAt;
        if (at == "*")
            EXPECT_TRUE(
                f.builder.AddDigX(elsewhere.Write("PIT11_29.DIGX", definition).string(), ""));
        else if (at.empty())
            EXPECT_TRUE(f.builder.AddDigX("PIT11_29", definition));
        else
            f.host.Write(at, definition);
        if (std::string(c.includeAt) == "*")
            elsewhere.Write("WSPOLNE.PAS", common);
        else
            f.host.Write(c.includeAt, common);
        // An include that is not found does not make Prepare fail; the value is merely not
        // exported.
        ASSERT_TRUE(f.builder.Prepare(false, true)) << c.name;
        platform::Variant rate;
        f.builder.ExportValues().GetVariantByName("STAWKA", rate);
        EXPECT_EQ(platform::VarToStr(rate), c.found ? "19" : "") << c.name;
    }
}

// A name is reduced to its last part, with colon and backslash taken as separators too, and loses
// only the .digx ending: "C:\\Definicje\\Inny.v2.digx" becomes Inny.v2. A second definition under
// a known name is accepted with true, but the first stays in use.
TEST(DeclarationBuilder, RegisteredDefinitionsAndNames) {
    BuilderFixture f;
    EXPECT_TRUE(
        f.builder.AddDigX("PIT11_29", test::MinimalDigx("procedure Start; begin "
                                                        "Eksport('WHICH') := 'first' end;")));
    EXPECT_TRUE(f.builder.AddDigX("c:pit11_29.DigX",
                                  test::MinimalDigx("procedure Start; begin "
                                                    "Eksport('WHICH') := 'second' end;")));
    EXPECT_TRUE(f.builder.AddDigX("C:\\Definicje\\Inny.v2.digx", test::MinimalDigx()));
    // Without data the file has to exist, otherwise nothing is registered.
    EXPECT_FALSE(f.builder.AddDigX((f.host.Path() / "BRAK.DIGX").string(), ""));
    const auto file = f.host.Write("Z_PLIKU.digx", test::MinimalDigx());
    EXPECT_TRUE(f.builder.AddDigX(file.string(), ""));
    // The name in the form may carry the ending and differ in case.
    f.form.SetDigXName("pit11_29.digx");
    ASSERT_TRUE(f.Generate().result);
    platform::Variant which;
    f.builder.ExportValues().GetVariantByName("WHICH", which);
    EXPECT_EQ(platform::VarToStr(which), "first");

    for (const char* name : {"Inny.v2", "z_pliku"}) {
        f.form.SetDigXName(name);
        EXPECT_TRUE(f.Generate().result) << name;
    }
    // Registered definitions are used without any line in the report of a silent generation.
    EXPECT_TRUE(f.report.empty());

    // A name from the form data never leaves the definition folders.
    for (const char* name : {"../PIT11_29", "DigX/PIT11_29", "a\\b"}) {
        BuilderFixture g;
        // The file is really there, so a name whose folder part was followed could reach it. A new
        // fixture is needed because f already has the definition registered.
        g.host.Write("DigX/PIT11_29.DIGX", test::MinimalDigx());
        g.form.SetDigXName(name);
        EXPECT_FALSE(g.builder.Prepare(false, true)) << name;
    }
}

TEST(DeclarationBuilder, MissingDefinitionWithoutHandlers) {
    BuilderFixture f;
    // With no report callback the message has to reach the error list, as plain text without the
    // markup that the report line has.
    f.builder.OnAddRaport = nullptr;
    const Generation r = f.Generate(false);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.xml, "");
    EXPECT_EQ(f.builder.ListaBledowXML().Text(), "Nie odnaleziono danych PIT11_29.DIGX.\r\n");
}

// 27 is the highest version accepted. A definition of version 28 is refused before its start
// script runs, so the information list stays empty, and on this early exit the model is still
// held.
TEST(DeclarationBuilder, DefinitionVersions) {
    for (int version : {27, 28}) {
        BuilderFixture f;
        f.builder.AddDigX(
            "PIT11_29", test::MinimalDigx("procedure Start; begin AddInfo('start') end;", version));
        const Generation r = f.Generate();
        EXPECT_EQ(r.result, version == 27) << version << f.builder.ListaBledowXML().Text();
        EXPECT_EQ(f.builder.ListaInfoXML().Empty(), version == 28) << version;
        EXPECT_EQ(f.builder.ListaBledowXML().Text(),
                  version == 28 ? "<b>Do przetwarzania danych wymagana jest nowsza wersja "
                                  "programu!</b>\r\n"
                                : "")
            << version;
        EXPECT_EQ(f.builder.XSDXML() != nullptr, version == 28) << version;
    }
}

TEST(DeclarationBuilder, StartScriptRunsOnEveryGeneration) {
    BuilderFixture f;
    f.builder.AddDigX("PIT11_29",
                      test::MinimalDigx("procedure Start; begin AddInfo('start') end;"));
    std::vector<bool> begins;
    for (int i = 0; i < 2; ++i) {
        Generation r;
        // The first callback learns whether the schema is local. The second runs while the
        // generation still counts as under way; both the flag and the model are gone once the call
        // has returned.
        r.result = f.builder.GenerateXML(
            false, true, r.xml, r.forUser, r.attachments, r.userBreak,
            [&](TDataXSDXML*, bool isLocal) { begins.push_back(isLocal); },
            [&](TDataXSDXML* b, bool) { EXPECT_TRUE(b->IsCreationXML()); });
        EXPECT_TRUE(r.result);
        EXPECT_FALSE(r.userBreak);
        EXPECT_EQ(f.builder.XSDXML(), nullptr);
        EXPECT_FALSE(f.builder.IsCreationXML());
    }
    EXPECT_EQ(begins, (std::vector<bool>{true, true}));
    // GenerateXML does not clear the information list, so the lines of both runs follow each
    // other.
    EXPECT_EQ(f.builder.ListaInfoXML().Text(), "\r\nstart\r\n\r\nstart\r\n");

    // Without "procedure start" the script is kept, not run.
    BuilderFixture g;
    g.builder.AddDigX("PIT11_29",
                      test::MinimalDigx("function Pomoc: Integer; begin Result := 1 end"));
    // Prepare succeeds without a start procedure. The kept text ends with a semicolon that the
    // script did not have, so that more code can follow it.
    ASSERT_TRUE(g.builder.Prepare(false, true));
    EXPECT_EQ(g.builder.PasInterpreter()->PasLIB().Text(),
              "function Pomoc: Integer; begin Result := 1 end;\r\n");
    EXPECT_TRUE(g.builder.Prepare(false, true) == false);  // the model of this form stays
}

// A schema is asked for in turn from the owner's callback, the host folder and the built-in
// resources. Each address below is answered by a different one, and the last by none.
TEST(DeclarationBuilder, SchemaSupplyOrder) {
    BuilderFixture f;
    f.host.Write("wlasny.xsd", "<x/>");
    f.builder.OnLoadXSD = [](TDataXSDXML*, const std::string& url, std::string& s) {
        // Returning false passes the request on to the next source.
        if (url.find("dostarczony") == std::string::npos) return false;
        s = "<dostarczony/>";
        return true;
    };
    EXPECT_EQ(f.builder.DoGetXSDStream("http://crd.gov.pl/dostarczony.xsd").value_or(""),
              "<dostarczony/>");
    // Only the last part of the address is looked for in the host folder, so the "a" folder in it
    // does not matter.
    EXPECT_EQ(f.builder.DoGetXSDStream("http://crd.gov.pl/a/wlasny.xsd").value_or(""), "<x/>");
    const auto coded =
        f.builder.DoGetXSDStream("http://crd.gov.pl/KodyUrzedowSkarbowych_v3-0E.xsd");
    ASSERT_TRUE(coded.has_value());
    EXPECT_NE(coded->find("0202"), std::string::npos);
    EXPECT_FALSE(f.builder.DoGetXSDStream("http://crd.gov.pl/../brak.xsd").has_value());
    // The owner's schema leaves no line. A file and a resource leave two each, with the size in
    // bytes, 4 for "<x/>". The failed one leaves only the line about trying the address itself.
    EXPECT_EQ(f.report, (std::vector<std::string>{
                            "Czytanie pliku:\"" + (f.host.Path() / "wlasny.xsd").string() + "\".",
                            "Odczytano plik (wielkość 4B).",
                            "Czytanie pliku:\"res:KodyUrzedowSkarbowych_v3-0E.xsd\".",
                            "Odczytano plik (wielkość " + std::to_string(coded->size()) + "B).",
                            "Trwa odczyt pliku:\"http://crd.gov.pl/../brak.xsd\".",
                        }));
}

// The definition gives the schema's address as plain text or as a script that returns it. If a
// file with the address's last part lies in the host folder, that file is used and counts as
// local. Otherwise the text stays as it was written, even when it is a script that does not
// compile.
TEST(DeclarationBuilder, SchemaLocationFromTheDefinition) {
    struct Case {
        const char* name;
        const char* location;  // the definition's schema path, a URL or a script giving one
        bool local;
    } cases[] = {
        {"URL of a file in the host folder", "http://crd.gov.pl/wzor/a/schemat.xsd", true},
        {"script giving such a URL", "Result := 'http://crd.gov.pl/wzor/' + 'b/schemat.xsd';",
         true},
        {"URL of a file not there", "http://crd.gov.pl/wzor/a/brak.xsd", false},
        {"script that does not compile", "Nieznana(", false},
    };
    for (const auto& c : cases) {
        BuilderFixture f;
        f.host.Write("schemat.xsd", "<x/>");
        // Written out here because the test needs its own schema path in the definition.
        f.builder.AddDigX(
            "PIT11_29",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DIGX><Info><Version>1"
            "</Version><VersionDigx>0</VersionDigx></Info><Skrypty><SHTTPSciezka>" +
                std::string(c.location) +
                "</SHTTPSciezka></Skrypty><SkryptPoczatkowy/><Wartosci/><Warunki/></DIGX>");
        std::string fileName;
        // Starts as the opposite of the expected value, so the check fails if the callback is
        // never called.
        bool local = !c.local;
        Generation r;
        // The result is not checked, as the test is about the location. The file name is taken
        // inside the callback, where the model is in place, and the run is not silent because the
        // progress line is checked too.
        f.builder.GenerateXML(
            false, false, r.xml, r.forUser, r.attachments, r.userBreak,
            [&](TDataXSDXML* b, bool isLocal) {
                local = isLocal;
                fileName = b->XSDXML()->XSDFileName();
            },
            nullptr);
        EXPECT_EQ(local, c.local) << c.name << f.builder.ListaBledowXML().Text();
        EXPECT_EQ(fileName, c.local ? (f.host.Path() / "schemat.xsd").string() : c.location)
            << c.name;
        EXPECT_NE(std::find(f.report.begin(), f.report.end(), "Trwa tworzenie danych XML\"."),
                  f.report.end())
            << c.name;
    }
}

// A reference is decoded only where the bare character may stand: a quote in text is, one inside
// an attribute is not. A doubly escaped known reference loses one level, so &amp;lt; becomes &lt;.
// A numeric reference becomes its character, &#261; giving ą, except &#60;, which would open a
// tag. Unknown names stay, and so does an ampersand whose semicolon is far away.
TEST(DeclarationBuilder, CharacterReferencesKeepTheDocumentWellFormed) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"double less-than", "<a>x &amp;lt; y</a>", "<a>x &lt; y</a>"},
        {"double quote in text", "<a>&amp;quot;Q&amp;quot;</a>", "<a>\"Q\"</a>"},
        {"quote in text", "<a>&quot;</a>", "<a>\"</a>"},
        {"quote in attribute", "<a b=\"&quot;&amp;quot;\"/>", "<a b=\"&quot;&quot;\"/>"},
        {"single ampersand", "<a b=\"x&amp;y\">A &amp; B</a>", "<a b=\"x&amp;y\">A &amp; B</a>"},
        {"single less-than", "<a b=\"&lt;\">&lt;</a>", "<a b=\"&lt;\">&lt;</a>"},
        {"numeric", "<a>&#261;&#x17C;&#60;</a>", "<a>ąż&#60;</a>"},
        {"apostrophe and greater-than", "<a>&apos;&gt;</a>", "<a>'></a>"},
        {"unknown entity and far semicolon", "<a>&nbsp; &amp;nbsp; &amp bardzo długo;</a>",
         "<a>&nbsp; &amp;nbsp; &amp bardzo długo;</a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace qo::formmodel
