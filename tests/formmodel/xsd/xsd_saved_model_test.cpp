/*
 * The tests load form definitions and saved object models as text, then check what the reader took
 * from them and what the writer gives back. Definition texts go through LoadDigXFromStream, which
 * either throws an exception with a fixed message or fills two places: the model, and the entry
 * lists reached through XSDUnitState. Those lists are read without going through the model.
 * Saved-model texts go through LoadSavedModel and back out through SavedModelText, so equal text
 * shows that reader and writer agree. The last tests call SaveModelToXml on inputs it has to
 * refuse.
 */
#include <functional>

#include <gtest/gtest.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "tests/formmodel/model_test_support.h"
#include "tests/support/test_paths.h"

namespace qo::formmodel {
namespace {

using test::LoadSavedModel;
using test::SavedModelText;

// Info is put in even when the info argument is empty, so the case for a missing Info has to spell
// out its whole document by hand.
std::string Digx(const std::string& info, const std::string& rest) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Definicja><Info>" + info + "</Info>" + rest +
           "</Definicja>";
}

// The loader throws when either list element is absent, so cases about something else add this
// pair to get past that check.
const std::string kEmptyLists = "<Wartosci/><Warunki/>";

TEST(DigxLoader, Cases) {
    struct Case {
        const char* name;
        std::string digx;
        std::string error;  // expected exception text, empty when it loads
        // Left null where an exception is expected, since there is then no loaded model to look
        // at; the loop tests it before calling.
        std::function<void(TOrvikXSDXML&)> check;
    };
    const Case cases[] = {
        {"colon marks with a definition version",
         Digx("<Version>1</Version><VersionDigx>28</VersionDigx>",
              "<Wartosci><etd_cln_NIP>Pole('NIP')</etd_cln_NIP></Wartosci>"
              "<Warunki><tns_cln_P_1_cln_A>True</tns_cln_P_1_cln_A></Warunki>"),
         "",
         [](TOrvikXSDXML& m) {
             EXPECT_EQ(m.Version(), 1);
             EXPECT_EQ(m.VersionDigx(), 28);
             // The entries are read from the unit state, not from m. Strings(0) therefore also
             // shows that a load does not leave entries of an earlier case in front of its own.
             const TXSDUnitState& u = XSDUnitState();
             ASSERT_EQ(u.ValueDefinitions.Count(), 1);
             // Each _cln_ in an element name turns into a colon, and a plain underscore stays:
             // tns_cln_P_1_cln_A is listed as tns:P_1:A. Name and text are then joined by an
             // equals sign.
             EXPECT_EQ(u.ValueDefinitions.Strings(0), "etd:NIP=Pole('NIP')");
             EXPECT_EQ(u.ConditionDefinitions.Strings(0), "tns:P_1:A=True");
             // The definition carries no ObjectModel element, so the load leaves the model
             // inactive.
             EXPECT_FALSE(m.Active());
         }},
        {"names kept without a definition version",
         Digx("<VersionDigx>0</VersionDigx>",
              "<Wartosci><etd_cln_NIP>1</etd_cln_NIP></Wartosci><Warunki/>"),
         "",
         [](TOrvikXSDXML&) {
             // The same mark as in the first case, but Version is absent and VersionDigx is 0, so
             // the _cln_ is not turned into a colon.
             EXPECT_EQ(XSDUnitState().ValueDefinitions.Strings(0), "etd_cln_NIP=1");
         }},
        {"version 0: entries UTF-8, location and start script Windows-1250",
         Digx("<VersionDigx>0</VersionDigx>",
              "<Skrypty><SHTTPSciezka>http://x/\xBF\xF3\xB3w.xsd</SHTTPSciezka></Skrypty>"
              "<SkryptPoczatkowy>// g\xEA\x9C</SkryptPoczatkowy>"
              "<Wartosci><P_1>'Zażółć gęślą jaźń'</P_1></Wartosci><Warunki/>"),
         "",
         [](TOrvikXSDXML& m) {
             // The document mixes two encodings under a header that says UTF-8. The bytes BF F3 B3
             // are żół and EA 9C are ęś in Windows-1250, and they are not valid UTF-8, while the
             // text in Wartosci is. Converting the whole stream one way would spoil one of the
             // two.
             EXPECT_EQ(XSDUnitState().ValueDefinitions.Strings(0), "P_1='Zażółć gęślą jaźń'");
             EXPECT_EQ(m.HTTPXSDFileName(), "http://x/żółw.xsd");
             EXPECT_EQ(m.InitialScript(), "// gęś");
         }},
        {"versioned definition: UTF-8 throughout",
         Digx("<VersionDigx>28</VersionDigx>",
              "<Skrypty><SHTTPSciezka>http://x/żółw.xsd</SHTTPSciezka></Skrypty>"
              "<SkryptPoczatkowy>// gęś</SkryptPoczatkowy>"
              "<Wartosci><P_1>'Zażółć gęślą jaźń'</P_1></Wartosci><Warunki/>"),
         "",
         [](TOrvikXSDXML& m) {
             // The texts are those of the version 0 case, now all in UTF-8. Decoding the location
             // or the script as Windows-1250 here would garble them.
             EXPECT_EQ(XSDUnitState().ValueDefinitions.Strings(0), "P_1='Zażółć gęślą jaźń'");
             EXPECT_EQ(m.HTTPXSDFileName(), "http://x/żółw.xsd");
             EXPECT_EQ(m.InitialScript(), "// gęś");
         }},
        {"start script and entries as child nodes",
         Digx("<VersionDigx>3</VersionDigx>",
              "<SkryptPoczatkowy><l>unit U;</l><l>begin end.</l></SkryptPoczatkowy>"
              "<Wartosci><P_2><a>var x;</a><a>Result := 1;</a></P_2></Wartosci><Warunki/>"),
         "",
         [](TOrvikXSDXML& m) {
             // Each child node gives one line. The script ends with a line break after its last
             // line, while the entry checked next has breaks only between its lines.
             EXPECT_EQ(m.InitialScript(), "unit U;\r\nbegin end.\r\n");
             EXPECT_EQ(XSDUnitState().ValueDefinitions.Strings(0), "P_2=var x;\r\nResult := 1;");
         }},
        {"version that is no number",
         Digx("<Version>x</Version><VersionDigx>7</VersionDigx>", kEmptyLists), "",
         [](TOrvikXSDXML& m) {
             // Text that is no number reads as 0 and does not stop the load; VersionDigx is still
             // read on its own as 7.
             EXPECT_EQ(m.Version(), 0);
             EXPECT_EQ(m.VersionDigx(), 7);
         }},
        {"no Wartosci", Digx("", "<Warunki/>"),
         "Bląd w strumieniu danych: Brak elementu \"Wartosci\"", nullptr},
        {"no Warunki", Digx("", "<Wartosci><A>1</A></Wartosci>"),
         "Bląd w strumieniu danych: Brak elementu \"Warunki\"", nullptr},
        {"no Info", "<Definicja><Wartosci/><Warunki/></Definicja>",
         "Bląd w strumieniu danych: Brak elementu \"Info\"", nullptr},
        {"wrong list count",
         Digx("<VersionDigx>28</VersionDigx>",
              kEmptyLists +
                  "<ObjectModel><c1><L9 cnt=\"3\"><c3 cpt=\"a\"/><c3 cpt=\"b\"/></L9></c1>"
                  "</ObjectModel>"),
         "Bląd przy odczycie modelu obiektów: Niewłaściwa ilość elementów na liście: "
         "\"ListOfXSDClass\"",
         nullptr},
        {"list without a count",
         Digx(
             "<VersionDigx>28</VersionDigx>",
             kEmptyLists + "<ObjectModel><c1><L2><itm cpt=\"xmlns:a=u\"/></L2></c1></ObjectModel>"),
         "Bląd przy odczycie modelu obiektów: Niewłaściwa ilość elementów na liście: "
         "\"AtrybutySchemy\"",
         nullptr},
        // One entity used many times would expand to any size: such a definition is refused.
        {"entities declared in the DTD",
         "<?xml version=\"1.0\"?><!DOCTYPE Definicja [<!ENTITY e \"xxxxxxxx\">]><Definicja>"
         "<Info><VersionDigx>0</VersionDigx></Info><Wartosci><P_1>&e;&e;&e;&e;</P_1></Wartosci>"
         "<Warunki/></Definicja>",
         "Bląd w strumieniu danych: Dokument XML deklaruje encje w DTD, a takich dokumentów "
         "biblioteka nie odczytuje",
         nullptr},
        {"saved model without c1",
         Digx("<VersionDigx>28</VersionDigx>", kEmptyLists + "<ObjectModel/>"),
         "Bląd przy odczycie modelu obiektów: brak elementu \"c1\"", nullptr},
        {"saved model",
         Digx("<VersionDigx>28</VersionDigx>",
              kEmptyLists + "<ObjectModel><c1 p50=\"1\" p49=\"28\" p59=\"3\">"
                            "<L2 count=\"2\"><itm clt=\"1\" cpt=\"xmlns:etd=u1\"/>"
                            "<itm opis=\"xmlns:tns=u2\"/></L2>"
                            "<c4><p29>element</p29><p39>Deklaracja</p39><p31>tns</p31></c4>"
                            "</c1></ObjectModel>"),
         "",
         [](TOrvikXSDXML& m) {
             EXPECT_TRUE(m.Active());
             // The model has no p54, so this is the value used without one. The hand-written model
             // below sets p54 to xs and gets xs.
             EXPECT_EQ(m.FXsdName, "xsd");
             // Comes from the p59 attribute of c1, which holds 3.
             EXPECT_EQ(m.ObjectNameVersion(), 3);
             // The list gives its size as count, where the other models here write cnt, and both
             // are accepted. With neither, as in the case of the list without a count, the load
             // throws.
             ASSERT_EQ(m.FAtrybutySchemy.Count(), 2);
             EXPECT_EQ(m.FAtrybutySchemy.At(0).Number, 1);
             // The second item has no clt, so its number is 0, and its text comes from opis
             // because cpt is missing.
             EXPECT_EQ(m.FAtrybutySchemy.At(1).Number, 0);
             EXPECT_EQ(m.FAtrybutySchemy.Strings(1), "xmlns:tns=u2");
             ASSERT_NE(m.DocumentElement(), nullptr);
             // The full title joins p31 and p39 of c4 with a colon.
             EXPECT_EQ(m.DocumentElement()->FullTitle(), "tns:Deklaracja");
             // A loaded model is generated from, never rebuilt from schemas.
             EXPECT_EQ(m.ValidateXSD(false, cuoAll), "");
             EXPECT_TRUE(m.BuildErrors().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so no field set by one definition can make the next case
        // pass.
        TOrvikXSDXML model;
        try {
            model.LoadDigXFromStream(c.digx);
            // Reached only when nothing was thrown, so a case with an expected error text fails
            // here and names the text it waited for.
            EXPECT_TRUE(c.error.empty()) << "loaded, expected: " << c.error;
            if (c.check) c.check(model);
        } catch (const std::exception& e) {
            // For a case that should load, error is empty, so any exception fails the comparison
            // and shows its text. This also catches exceptions thrown inside check.
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST(DigxLoader, UnreadableStream) {
    TOrvikXSDXML model;
    try {
        model.LoadDigXFromStream("<Definicja><Info>");
        // FAIL returns from the test at once, and it throws nothing that the handler below could
        // mistake for the loader's error.
        FAIL() << "loaded";
    } catch (const std::exception& e) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message is left open and printed on failure.
        EXPECT_EQ(std::string(e.what()).rfind("Bląd w strumieniu danych: ", 0), 0u) << e.what();
    }
}

// A saved model with every kind of field, as the writer lays it out.
const char* kHandWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<ObjectModel>
  <c1 p50="1" p49="28">
    <L10 cnt="1">
      <c7 cpt="UWiersz">
        <p29>UWiersz</p29>
        <p30>tns:Deklaracja</p30>
        <p36>.//tns:Wiersz</p36>
        <L6>tns:A&#13;
tns:B&#13;
</L6>
      </c7>
    </L10>
    <p54>xs</p54>
    <p11>unit U; &lt;tekst&gt; &amp; gęś</p11>
    <p37>tns</p37>
    <p7>schemat.xsd</p7>
    <L9 cnt="1">
      <c3 cpt="tns:TKwota">
        <p2>2</p2>
        <p39>TKwota</p39>
        <p31>tns</p31>
        <p17>-1</p17>
        <p40>16</p40>
        <p9>2</p9>
        <p25>0</p25>
        <p35>
          <p51>2</p51>
          <L11>\d+&#13;
-?\d+&#13;
</L11>
          <p2>xs:decimal</p2>
        </p35>
        <L5 cnt="2">
          <c5 cpt="1">
            <p6>złożenie</p6>
            <p48>1</p48>
          </c5>
          <c5 cpt="2">
            <p48>2</p48>
          </c5>
        </L5>
      </c3>
    </L9>
    <L2 cnt="2">
      <itm clt="1" cpt="xmlns:tns=http://crd.gov.pl/wzor/"/>
      <itm cpt="xmlns:xs=http://www.w3.org/2001/XMLSchema"/>
    </L2>
    <c4>
      <p29>element</p29>
      <p39>Deklaracja</p39>
      <p31>tns</p31>
      <p6>Deklaracja „próbna”</p6>
      <L3 cnt="1">
        <itm cpt="kod">
          <p41>0</p41>
          <p2>xs:string</p2>
          <p29>kod</p29>
          <p47>-1</p47>
          <p4>B</p4>
          <p8>A</p8>
        </itm>
      </L3>
      <L4 cnt="2">
        <c3 cpt="sequence">
          <p29>sequence</p29>
          <p12>-1</p12>
          <p3>-1</p3>
          <p28>-1</p28>
          <p58>-1</p58>
          <p23>300</p23>
          <p27>0</p27>
        </c3>
        <c3 cpt="Wiersz">
          <p29>element</p29>
          <p39>Wiersz</p39>
          <p56>uwaga</p56>
          <p55>tns:A tns:B</p55>
          <p33>tns:Ref</p33>
          <p32>tns:Ref2</p32>
          <p16>-1</p16>
          <p57>-1</p57>
          <p14>-1</p14>
          <p26>1</p26>
          <p22>10</p22>
          <p18>5</p18>
          <p60>2</p60>
          <p21>9</p21>
          <p24>1</p24>
          <p20>10</p20>
          <L14 cnt="1">
            <c7 cpt="UWiersz">
              <p29>UWiersz</p29>
              <p30>tns:Deklaracja</p30>
            </c7>
          </L14>
        </c3>
      </L4>
    </c4>
  </c1>
</ObjectModel>
)";

TEST(SavedModel, RoundTripsByteForByte) {
    struct Case {
        const char* name;
        std::function<std::string()> firstText;  // empty: skip
    };
    const Case cases[] = {
        {"hand-written model", [] { return std::string(kHandWritten); }},
        {"small schema set",
         [] {
             const auto dir = qo::test::Fixture("formmodel/small");
             TOrvikXSDXML model;
             // Here the first text is itself the writer's output for a model built from schemas,
             // so a difference after loading means the reader dropped or changed something.
             test::BuildModel(model, dir / "main.xsd", test::FoldersUnder(dir));
             return SavedModelText(model);
         }},
        {"PIT-11 schema set",
         [] {
             const auto dir = qo::test::MinistryDir();
             // An empty text tells the loop below to skip the case, so the test can run on
             // machines without the ministry fixtures.
             if (!dir) return std::string();
             TOrvikXSDXML model;
             test::BuildModel(model, *dir / "PIT-11" / "main.xsd",
                              test::FoldersUnder(*dir / "PIT-11"));
             return SavedModelText(model);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s0 = c.firstText();
        if (s0.empty()) {
            std::cout << "skipped " << c.name << ": ministry fixtures not found\n";
            continue;
        }
        TOrvikXSDXML first;
        // The chain is s0 read into first, s1 written from it, s1 read into second, s2 written
        // from that. Using two models keeps anything left in the first from hiding a loss.
        LoadSavedModel(first, s0);
        const std::string s1 = SavedModelText(first);
        TOrvikXSDXML second;
        LoadSavedModel(second, s1);
        const std::string s2 = SavedModelText(second);
        // Two empty saves would be equal, so an empty result has to fail before the comparison.
        ASSERT_FALSE(s1.empty());
        EXPECT_TRUE(s1 == s2) << "second save differs";
        // The comparison covers indentation, field order and the escaped carriage returns too, so
        // kHandWritten must stay exactly as the writer lays it out. Any change to the writer's
        // layout needs the same change there.
        EXPECT_TRUE(s0 == s1) << "first save differs from its input";
    }
}

TEST(SavedModel, ReadsEveryField) {
    TOrvikXSDXML model;
    LoadSavedModel(model, kHandWritten);
    EXPECT_EQ(model.FXsdName, "xs");
    EXPECT_EQ(model.InitialScript(), "unit U; <tekst> & gęś");
    EXPECT_EQ(model.XSDFileName(), "schemat.xsd");
    EXPECT_EQ(model.HTTPXSDFileName(), "");  // read from the definition, not from the model
    // The L10 list of unique constraints is found in the unit state after loading, not in a field
    // of the model.
    const TXSDUniqueList& unique = *XSDUnitState().UniqueList;
    const int u = unique.IndexOf("UWiersz");
    ASSERT_GE(u, 0);
    // L6 holds two lines, each ended by a carriage return and a line feed. They split into two
    // fields without an empty third one after the last break.
    EXPECT_EQ(unique.Objects(u)->Fields(), (std::vector<std::string>{"tns:A", "tns:B"}));
    TXSDClass* kwota = model.FListOfXSDClass.Classes(0);
    EXPECT_EQ(kwota->BaseType(), TXSDType::txsdDecimal);
    EXPECT_EQ(kwota->FTotalDigits, 16);
    ASSERT_NE(kwota->Restriction(), nullptr);
    EXPECT_EQ(kwota->Restriction()->FWhiteSpaces, ws_collapse);
    EXPECT_EQ(kwota->Restriction()->Pattern(), (std::vector<std::string>{"\\d+", "-?\\d+"}));
    // Each L5 entry gives one line of description and code. The first has p6 złożenie and p48 1,
    // giving złożenie=1; the second has no p6, so its cpt stands in and gives 2=2. The class is
    // asked for by title, without the tns prefix of its list key.
    EXPECT_EQ(model.GetList1("TKwota", false), "złożenie=1\r\n2=2\r\n");
    TXSDElement* root = model.DocumentElement();
    ASSERT_NE(root, nullptr);
    // The list hands out a more general type, and static_cast checks nothing, so the cast relies
    // on this list holding attributes.
    auto* kod = static_cast<TXSDAttribute*>(root->FAttributeList.Objects(0));
    EXPECT_TRUE(kod->FUse);
    EXPECT_EQ(kod->FFixed.RawString(), "A");
    TXSDClass* wiersz = root->GetChild(1);
    // Ref2 returns what p33 holds. The similar text tns:Ref2 in the model belongs to p32.
    EXPECT_EQ(wiersz->Ref2(), "tns:Ref");
    EXPECT_EQ(wiersz->Name(), "element2");
    EXPECT_EQ(wiersz->FMaxExclusive.RawString(), "10");
    ASSERT_NE(wiersz->FUniqueList, nullptr);
    EXPECT_EQ(wiersz->FUniqueList->Uniques(0)->ParentFulTitle(), "tns:Deklaracja");
    EXPECT_EQ(root->GetChild(0)->MaxOccurs(), 300);
}

TEST(SavedModel, WriterRefusesWithoutModelOrNode) {
    TOrvikXSDXML model;
    platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
    xmlNode* root = xmlNewNode(nullptr, platform::ToXmlChar("ObjectModel"));
    // Once it is the root, the node belongs to the document and is freed with it, so the test
    // never frees it on its own.
    xmlDocSetRootElement(doc.get(), root);
    EXPECT_FALSE(model.SaveModelToXml(root));
    // A refused save must leave the target node as it was, without a half-written child.
    EXPECT_EQ(root->children, nullptr);
    LoadSavedModel(model, kHandWritten);
    EXPECT_FALSE(model.SaveModelToXml(nullptr));
}

TEST(SavedModel, NodeContainingItselfIsReportedNotWritten) {
    TOrvikXSDXML model;
    std::vector<std::string> boxes;
    // Registered before the save, so that the message it raises lands in boxes.
    test::RecordBoxes(model, boxes);
    LoadSavedModel(model, kHandWritten);
    TXSDClass* sequence = model.DocumentElement()->GetChild(0);
    // The root now holds the sequence and the sequence holds the root. A writer that simply
    // followed the children would never come to an end.
    sequence->FChildList.AddObject("loop", model.DocumentElement());
    platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
    xmlNode* root = xmlNewNode(nullptr, platform::ToXmlChar("ObjectModel"));
    xmlDocSetRootElement(doc.get(), root);
    EXPECT_FALSE(model.SaveModelToXml(root));
    // One message for the whole save, although the loop could be met again at every level.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("UWAGA!: Błąd serjalizacji modelu dla: xs. ", 0), 0u) << boxes[0];
}

}  // namespace
}  // namespace qo::formmodel
