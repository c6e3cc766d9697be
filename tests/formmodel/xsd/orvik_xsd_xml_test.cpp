#include "formmodel/xsd/orvik_xsd_xml.h"

#include <gtest/gtest.h>

#include "formmodel/xsd/xsd_unit_state.h"
#include "platform/ui/headless.h"

namespace qo::formmodel {
namespace {

// A named type with the given enumeration values in the class list.
void AddEnumeratedType(TOrvikXSDXML& model, const std::string& title,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    TXSDClass* node = model.NewObject<TXSDClass>();
    node->SetTitle(title);
    node->FPrzestrzenNazw = "etd";
    for (const auto& [value, doc] : values) {
        TXSDEnumeration* e = model.NewObject<TXSDEnumeration>();
        e->FValue = Variant(value);
        e->FDocumentation = doc;
        node->FEnumerations.AddObject(std::to_string(node->FEnumerations.Count() + 1), e);
    }
    model.FListOfXSDClass.AddObject("etd:" + title, node);
}

TEST(OrvikXSDXML, InactiveComponentOnlyAnswers) {
    TOrvikXSDXML model;
    model.AttachmentList().push_back("a.pdf");
    EXPECT_EQ(model.ValidateXSD(true, cuoAll), "Proszę aktywować komponent");
    EXPECT_FALSE(model.AttachmentExists());
    EXPECT_EQ(model.DocumentElement(), nullptr);
}

TEST(OrvikXSDXML, FileFilters) {
    TOrvikXSDXML model;
    AddEnumeratedType(model, "TZalacznik", {{"application/pdf", ""}, {"image/jpeg", ""}});
    AddEnumeratedType(model, "TDlugi", {{"application/x-long", ""}});
    AddEnumeratedType(model, "TMieszany", {{"octets", ""}, {"tif", ""}, {"TIFF", ""}});
    struct Case {
        const char* type;
        const char* filter;
    };
    const Case cases[] = {
        {"", "Wszystkie pliki |*.*"},
        {"TBrak", "Wszystkie pliki |*.*"},
        {"tzalacznik",
         "Wszystkie |*.pdf;*.jpg;*.jpeg|application/pdf|*.pdf|image/jpeg|*.jpg;*.jpeg|Wszystkie "
         "pliki |*.*"},
        {"TDlugi", "Wszystkie |*.x-long|application/x-long|*.x-long|Wszystkie pliki |*.*"},
        {"TMieszany",
         "Wszystkie |*.tif;*.tiff;*.tif;*.tiff|tif|*.tif;*.tiff|TIFF|*.tif;*.tiff|Wszystkie pliki "
         "|*.*"},
    };
    for (const auto& c : cases) EXPECT_EQ(model.MakeFileFilter(c.type), c.filter) << c.type;

    struct IndexCase {
        const char* type;
        const char* value;
        int index;
    };
    const IndexCase indexes[] = {
        {"TZalacznik", "application/pdf", 2},
        {"TZalacznik", "IMAGE/JPEG", 3},
        {"TMieszany", "tif", 3},  // the skipped 'octets' still counts
        {"TZalacznik", "text/plain", -1},
        {"", "application/pdf", -1},
        {"TZalacznik", "", -1},
        {"TBrak", "x", -1},
    };
    for (const auto& c : indexes)
        EXPECT_EQ(model.GetFilterIndex(c.type, c.value), c.index) << c.type << " " << c.value;
}

TEST(OrvikXSDXML, EnumerationLists) {
    TOrvikXSDXML model;
    AddEnumeratedType(model, "TCel", {{"2", "korekta"}, {"1", "złożenie"}, {"", ""}});
    struct Case {
        const char* type;
        bool sorted;
        const char* text;
    };
    const Case cases[] = {
        {"etdTCel", false, "korekta=2\r\nzłożenie=1\r\n"},
        {"etd:TCel", true, "korekta=2\r\nzłożenie=1\r\n"},
        {"tcel", false, "korekta=2\r\nzłożenie=1\r\n"},
        {"TInny", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(model.GetList1(c.type, c.sorted), c.text) << c.type;

    TOrvikXSDXML plain;
    AddEnumeratedType(plain, "TKod", {{"B", ""}, {"A", ""}, {"B", ""}});
    EXPECT_EQ(plain.GetList1("TKod", true), "A=A\r\nB=B\r\n");
    EXPECT_EQ(plain.GetList1("TKod", false), "B=B\r\nA=A\r\nB=B\r\n");
}

TEST(OrvikXSDXML, MessageBoxesGoToTheHandlerOrTheUiLayer) {
    platform::ui::HeadlessBackend ui;
    ui.AnswerBox("UWAGA!", "Pytanie", platform::ui::MsgResult::No);
    ui.AnswerBox("UWAGA!", "Błąd", platform::ui::MsgResult::OK);
    TOrvikXSDXML model;
    EXPECT_EQ(model.DoMessageBox("Pytanie", mbb_Information, mbb_YesNoCancel), mbr_No);
    model.ShowErrorMessage("Błąd");
    EXPECT_TRUE(ui.TranscriptHas("box \"UWAGA!\" \"Pytanie\" -> "));
    EXPECT_TRUE(ui.TranscriptHas("box \"UWAGA!\" \"Błąd\" -> "));

    std::string seen;
    model.OnMessageBox = [&](void* sender, const std::string& text, const std::string& caption,
                             TMessageBoxType type, TMessageBoxButtons buttons) {
        EXPECT_EQ(sender, &model);
        seen = caption + ":" + text + ":" + std::to_string(type) + std::to_string(buttons);
        return mbr_Cancel;
    };
    ui.ClearTranscript();
    EXPECT_EQ(model.DoMessageBox("Dalej?", mbb_Information, mbb_OKCancel), mbr_Cancel);
    EXPECT_EQ(seen, "UWAGA!:Dalej?:13");
    EXPECT_TRUE(ui.Transcript().empty());
}

TEST(OrvikXSDXML, UniqueConstraintsClearedAsAsked) {
    struct Case {
        const char* name;
        int versionDigx;
        TClearUniqeObject clear;
        int left;  // of one own and one foreign constraint
    };
    const Case cases[] = {
        {"definition model, no clear", 28, cuoNoClear, 2},
        {"definition model, own", 28, cuoOwns, 1},
        {"definition model, all", 28, cuoAll, 0},
        {"schema model, no clear", 0, cuoNoClear, 2},
    };
    for (const auto& c : cases) {
        TOrvikXSDXML other;
        TOrvikXSDXML model;
        TXSDUniqueList& list = XSDUnitState().EnsureUniqueList();
        list.ClearObjects(nullptr);
        list.AddObject("own", std::make_unique<TXSDUnique>(&model));
        list.AddObject("foreign", std::make_unique<TXSDUnique>(&other));
        model.SetVersionDigx(static_cast<std::uint8_t>(c.versionDigx));
        model.ValidateXSD(false, c.clear);
        EXPECT_EQ(list.Count(), c.left) << c.name;
        list.ClearObjects(nullptr);
    }
}

TEST(OrvikXSDXML, FreedComponentTakesItsConstraintsAlong) {
    TXSDUniqueList& list = XSDUnitState().EnsureUniqueList();
    list.ClearObjects(nullptr);
    TOrvikXSDXML stays;
    list.AddObject("stays", std::make_unique<TXSDUnique>(&stays));
    {
        TOrvikXSDXML goes;
        list.AddObject("goes", std::make_unique<TXSDUnique>(&goes));
    }
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), "stays");
    list.ClearObjects(nullptr);
}

}  // namespace
}  // namespace qo::formmodel
