/*
 * Exercises schema nodes and the lists that hold them without generating a document. The node
 * tests cover how names are composed and how a handler spreads down the tree while a version
 * spreads up. The list tests cover sorting, duplicates, lookup and removal by owner. Nodes come
 * from NewObject on a model and are linked by hand through their fields, so a test sets up just
 * the links it needs.
 */
#include "formmodel/xsd/xsd_lists.h"

#include <gtest/gtest.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_nodes.h"
#include "formmodel/xsd/xsd_unit_state.h"

namespace qo::formmodel {
namespace {

TEST(XsdNodes, FullTitleAndRef2) {
    struct Case {
        const char* prefix;
        const char* title;
        const char* fullTitle;
    };
    // The prefix is joined to a title only if there is one; with an empty title the result is
    // empty, not "etd:".
    const Case cases[] = {
        {"etd", "TNaturalny", "etd:TNaturalny"},
        {"", "TNaturalny", "TNaturalny"},
        {"etd", "", ""},
    };
    TOrvikXSDXML model;
    for (const auto& c : cases) {
        TXSDClass* node = model.NewObject<TXSDClass>();
        node->FPrzestrzenNazw = c.prefix;
        node->SetTitle(c.title);
        EXPECT_EQ(node->FullTitle(), c.fullTitle) << c.prefix << "|" << c.title;
    }
    TXSDClass* node = model.NewObject<TXSDClass>();
    // FRef2 is the fallback: it is returned while FRef is empty and gives way as soon as FRef is
    // set.
    node->FRef2 = "etd:Stary";
    EXPECT_EQ(node->Ref2(), "etd:Stary");
    node->FRef = "etd:Nowy";
    EXPECT_EQ(node->Ref2(), "etd:Nowy");
    node->FName1 = "element";
    node->FObjectIndex = 2;
    EXPECT_EQ(node->Name(), "element2");
    EXPECT_EQ(node->NodeName(), "element2");
}

TEST(XsdNodes, NameAddsCopyNumberToKindTextOnly) {
    struct Case {
        const char* kind;
        int objectIndex;
        const char* name;
    };
    // A copy number is added from 1 upwards; 0 and -1 leave the kind text bare. Without a kind
    // text the name stays empty whatever the number, so no name consists of a number alone.
    const Case cases[] = {
        {"sequence", 3, "sequence3"},
        {"sequence", 1, "sequence1"},
        {"sequence", 0, "sequence"},
        {"element", -1, "element"},
        {"", 3, ""},
        {"", -1, ""},
    };
    TOrvikXSDXML model;
    for (const auto& c : cases) {
        TXSDClass* node = model.NewObject<TXSDClass>();
        node->FName1 = c.kind;
        node->FObjectIndex = c.objectIndex;
        EXPECT_EQ(node->Name(), c.name) << c.kind << "|" << c.objectIndex;
    }
}

TEST(XsdNodes, MaxCountRaisesOnlyUnbounded) {
    struct Case {
        int maxOccurs;
        int maxCount;
        int expected;
    };
    // Here 300 stands for unbounded and can be raised but not lowered: 500 replaces it, 200 does
    // not. A real limit such as 10 and the unset -1 stay as they are. The count itself is stored
    // in all four rows.
    const Case cases[] = {{300, 500, 500}, {10, 500, 10}, {300, 200, 300}, {-1, 500, -1}};
    TOrvikXSDXML model;
    for (const auto& c : cases) {
        TXSDClass* node = model.NewObject<TXSDClass>();
        node->FMaxOccurs = c.maxOccurs;
        node->SetMaxCount(c.maxCount);
        EXPECT_EQ(node->MaxOccurs(), c.expected) << c.maxOccurs << " / " << c.maxCount;
        EXPECT_EQ(node->MaxCount(), c.maxCount);
    }
}

TEST(XsdNodes, HandlersSpreadOnlyWhereNoneIsSet) {
    TOrvikXSDXML model;
    TXSDClass* root = model.NewObject<TXSDClass>();
    TXSDClass* own = model.NewObject<TXSDClass>();
    TXSDClass* ownChild = model.NewObject<TXSDClass>();
    TXSDClass* plain = model.NewObject<TXSDClass>();
    own->SetTitle("own");
    plain->SetTitle("plain");
    root->FChildList.AddObject("own", own);
    root->FChildList.AddObject("plain", plain);
    own->FChildList.AddObject("x", ownChild);
    std::string seen;
    // The order of these two calls matters. Setting own first also fills ownChild, so the later
    // call on root finds both occupied and reaches plain alone.
    own->SetOnGetCondition([&](TXSDClass*, const std::string&, int, bool&) { seen += "own;"; });
    root->SetOnGetCondition([&](TXSDClass*, const std::string&, int, bool&) { seen += "root;"; });
    bool use = false;
    for (TXSDClass* n : {root, own, ownChild, plain}) n->OnGetCondition()(n, "", 0, use);
    // own's handler reached its child first; root's went only where none was set.
    EXPECT_EQ(seen, "root;own;own;root;");
}

TEST(XsdNodes, VersionSpreadsToAncestors) {
    TOrvikXSDXML model;
    TXSDClass* a = model.NewObject<TXSDClass>();
    TXSDClass* b = model.NewObject<TXSDClass>();
    TXSDClass* c = model.NewObject<TXSDClass>();
    b->FParentElement = a;
    c->FParentElement = b;
    // The version is set on the middle node of the chain a, b, c to show the direction: the parent
    // takes it, while the child keeps 0.
    b->SetVersion(2);
    EXPECT_EQ(a->Version(), 2);
    EXPECT_EQ(b->Version(), 2);
    EXPECT_EQ(c->Version(), 0);
}

TEST(XsdNodes, SetXmlAtrKeepsTheAttributeText) {
    TOrvikXSDXML model;
    TXSDElement* e = model.NewObject<TXSDElement>();
    // This name tells SetXmlAtr which tag name to strip. What remains up to the closing > or /> is
    // kept, and a second call replaces the text instead of adding to it.
    e->FGetValueName = "tns:Deklaracja";
    e->SetXmlAtr("<tns:Deklaracja xmlns:tns=\"u\" a=\"1\"></tns:Deklaracja>");
    EXPECT_EQ(e->FxmlAtr, "xmlns:tns=\"u\" a=\"1\"");
    e->SetXmlAtr("<tns:Deklaracja b=\"2\"/>");
    EXPECT_EQ(e->FxmlAtr, "b=\"2\"");
}

TEST(XsdLists, ClassListOrderAndLookup) {
    TOrvikXSDXML model;
    TListOfXSDClass& list = model.FListOfXSDClass;
    struct Entry {
        const char* key;
        const char* type;
    };
    // Polish collation without regard to case: a ą b c ć ... l ł ... s ś ... z ź ż.
    const Entry entries[] = {{"Żaba", ""},  {"zeta", ""}, {"Łąka", ""},   {"lis", ""},
                             {"ćma", ""},   {"Cel", ""},  {"ąb", ""},     {"Ab", ""},
                             {"Śliwa", ""}, {"sowa", ""}, {"Źdźbło", ""}, {"Dom", "T1"},
                             {"dom", "T2"}, {"DOM", "T3"}};
    for (const auto& e : entries) {
        TXSDClass* node = model.NewObject<TXSDClass>();
        node->FXSDType = e.type;
        list.AddObject(e.key, node);
    }
    std::vector<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) keys.push_back(list.Strings(i));
    const std::vector<std::string> expected = {"Ab",    "ąb",   "Cel",    "ćma",  "Dom",
                                               "dom",   "DOM",  "lis",    "Łąka", "sowa",
                                               "Śliwa", "zeta", "Źdźbło", "Żaba"};
    EXPECT_EQ(keys, expected);
    // Names equal except for case form a run at 4 to 6. A lookup by name alone gives the first of
    // them; a type, also compared without case, picks the exact one, and an unknown type gives -1.
    // Diacritics do count, so "Laka" does not find "Łąka".
    EXPECT_EQ(list.IndexOf("DOM"), 4);
    EXPECT_EQ(list.IndexOf("dom", "t2"), 5);
    EXPECT_EQ(list.IndexOf("Dom", "T3"), 6);
    EXPECT_EQ(list.IndexOf("Dom", "T4"), -1);
    EXPECT_EQ(list.IndexOf("łąka"), 8);
    EXPECT_EQ(list.IndexOf("Laka"), -1);
}

TEST(XsdLists, ChildAndAttributeListsKeepTheirRules) {
    TOrvikXSDXML model;
    TXSDAttributeList& attributes = model.NewObject<TXSDClass>()->FAttributeList;
    TXSDAttribute* first = model.NewObject<TXSDAttribute>();
    attributes.AddObject("poz", first);
    attributes.AddObject("kod", model.NewObject<TXSDAttribute>());
    // This key equals "poz" apart from case, so it is refused and the first object stays. The list
    // sorts itself, which puts kod at 0 and poz at 1.
    attributes.AddObject("POZ", model.NewObject<TXSDAttribute>());
    ASSERT_EQ(attributes.Count(), 2);
    EXPECT_EQ(attributes.Strings(0), "kod");
    EXPECT_EQ(attributes.Objects(1), first);
}

TEST(XsdLists, NamespaceLines) {
    TOrvikXSDXML model;
    TAtrybutySchemyList& lines = model.FAtrybutySchemy;
    for (const char* l : {"xmlns:etd=u1", "xmlns=u2", "XMLNS:ETD=U1", "xmlns:tns=\"u3\""})
        lines.Add(l);
    // The number marks the first of the two equal lines, so the check below can tell which one
    // survived.
    lines.At(0).Number = 1;
    lines.ClearDuplicates();
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.At(0).Number, 1);
    EXPECT_EQ(lines.Strings(2), "xmlns:tns=\"u3\"");
    // The default namespace line has no prefix and is left out of this text, though it stays in
    // the list. Quotes around a value are dropped.
    EXPECT_EQ(lines.GetnsList(), "etd=u1 tns=u3");
}

TEST(XsdLists, UniqueListFreesByOwner) {
    TOrvikXSDXML a, b;
    TXSDUniqueList list;
    list.AddObject("u1", std::make_unique<TXSDUnique>(&a));
    list.AddObject("u2", std::make_unique<TXSDUnique>(&b));
    list.AddObject("u3", std::make_unique<TXSDUnique>(&a));
    // Entries are matched by the model given to their constructor, so u1 and u3 go and u2 stays. A
    // null owner, as below, clears whatever is left.
    list.ClearObjects(&a);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), "u2");
    list.ClearObjects(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace qo::formmodel
