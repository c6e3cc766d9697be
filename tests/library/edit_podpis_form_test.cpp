#include "library/edit_podpis_form.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/info_form.h"
#include "platform/date_time.h"
#include "platform/ui/headless.h"

namespace qo::library {
namespace {

using platform::ui::ModalResult;
using platform::ui::MsgResult;

// A host's amount callback answering with a fixed amount (Currency: times 10000).
struct KwotaPop : IQendroOrvikLibGetKwotaPop {
    static const IQendroOrvikLibGetKwotaPopVtbl table;
    KwotaPop(bool answer, QO_Currency amount) : answer(answer), amount(amount) { lpVtbl = &table; }
    bool answer;
    QO_Currency amount;
    int refs = 0;
    int calls = 0;
};
const IQendroOrvikLibGetKwotaPopVtbl KwotaPop::table = {
    [](IQendroOrvikLibGetKwotaPop*, const QO_GUID*, void**) -> QO_HRESULT {
        return QO_E_NOINTERFACE;
    },
    [](IQendroOrvikLibGetKwotaPop* self) -> uint32_t {
        return ++static_cast<KwotaPop*>(self)->refs;
    },
    [](IQendroOrvikLibGetKwotaPop* self) -> uint32_t {
        return --static_cast<KwotaPop*>(self)->refs;
    },
    [](IQendroOrvikLibGetKwotaPop* self, QO_HWND, QO_Currency* amount) -> QO_Boolean {
        auto* host = static_cast<KwotaPop*>(self);
        ++host->calls;
        if (host->answer) *amount = host->amount;
        return host->answer ? 1 : 0;
    },
};

class EditPodpisTest : public ::testing::Test {
protected:
    EditPodpisTest() {
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
    }
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
    platform::ui::Window owner{"TSelectFormulToSend_Form"};
};

TEST_F(EditPodpisTest, BirthDateComesFromTheDataOrThePeselNumber) {
    struct Case {
        const char* name;
        std::string data;
        std::string shown;  // empty: the date must be entered
    };
    const Case cases[] = {
        {"stored date", "NIP=1234563218\nPESEL=80051712345\nDATAUR=1980-05-17", "17.05.1980"},
        {"PESEL of the 2000s", "PESEL=02270812345\nNAZWISKO=Nowak", "08.07.2002"},
        {"PESEL with month 13", "PESEL=02130812345", ""},
        {"no identifiers", "NIP=123-456-32-18\nIMIE1=Jan  Maria", ""},
    };
    for (const Case& c : cases) {
        TEditPodpis_Form form(&owner);
        form.SetDaneAutoryzujace(c.data);
        const bool known = !c.shown.empty();
        EXPECT_EQ(form._eDataUr.Text(), c.shown) << c.name;
        EXPECT_EQ(form.eDataUr.visible, !known) << c.name;
        EXPECT_EQ(form._eDataUr.tab_stop, !known) << c.name;
        EXPECT_EQ(form.eDataUr.date.has_value(), known) << c.name;
    }
    TEditPodpis_Form form(&owner);
    form.SetDaneAutoryzujace("NIP=123-456-32-18\nIMIE1=Jan \t Maria\nNAZWISKO=Nowak");
    EXPECT_EQ(form.eNIP.Text(), "123-456-32-18");
    EXPECT_EQ(form.eImie.Text(), "Jan Maria");
    EXPECT_EQ(form.eNazwisko.Text(), "Nowak");
}

TEST(EditPodpisTextTest, DatePatternAndAmountNormalisation) {
    EXPECT_EQ(DatePattern("dd.MM.yyyy", '.'), "DD.MM.RRRR");
    EXPECT_EQ(DatePattern("yyyy-MM-dd", '-'), "RRRR-MM-DD");
    struct Case {
        std::string typed;
        std::string shown;
    };
    const Case cases[] = {
        {"1 234,56", "1234,56"},
        {"1.234,56", "1234,56"},
        {"12,345", "12,345"},
        {"1\xC2\xA0"
         "234.5",
         "1234,5"},
        {"1,234.56", "1234,56"},
        {"12a.5", "12a,5"},
        {"0", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeAmountText(c.typed, ','), c.shown) << c.typed;
}

TEST_F(EditPodpisTest, SendingWithoutSignatureChecksDateAndAmount) {
    TEditPodpis_Form form(&owner);
    form.SetDaneAutoryzujace("PESEL=02130812345");
    struct Step {
        const char* name;
        std::string date;    // typed into eDataUr
        std::string amount;  // typed into e_Kwota
        std::string box;     // empty: the dialog closes
    };
    const Step steps[] = {
        {"no date", "", "", "Proszę o wpisanie daty urodzenia podatnika"},
        {"before 1900", "31.12.1899", "",
         "Data urodzenia nie może być wcześniejsza od 01.01.1900."},
        {"no amount", "17.05.1980", "",
         "Proszę o wpisanie kwoty z zeszłorocznego zeznania lub 0 jeśli zeznanie nie było "
         "składane."},
        {"zero amount", "17.05.1980", "0", ""},
    };
    for (const Step& s : steps) {
        ui.ClearTranscript();
        if (!s.box.empty()) ui.AnswerBox("UWAGA!", s.box, MsgResult::OK);
        ASSERT_TRUE(form.eDataUr.SetFocus()) << s.name;
        form.eDataUr.SetText(s.date);
        if (!s.amount.empty()) {
            ASSERT_TRUE(form.e_Kwota.SetFocus()) << s.name;
            form.e_Kwota.Type(s.amount);
        } else {
            ASSERT_TRUE(form.BitBtn1.SetFocus()) << s.name;
        }
        form.SetModalResult(ModalResult::None);
        form.BitBtn1.Click();
        EXPECT_EQ(form.GetModalResult(), s.box.empty() ? ModalResult::OK : ModalResult::None)
            << s.name;
        EXPECT_EQ(form.bezPodpisu, s.box.empty()) << s.name;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(form.DataKwota->AsFloat(), 0.0);
    EXPECT_EQ(platform::FormatDateTime("yyyy-mm-dd", *form.eDataUr.date), "1980-05-17");
}

TEST_F(EditPodpisTest, EditsRefuseTextsThatAreNoDateOrAmount) {
    TEditPodpis_Form form(&owner);
    form.SetDaneAutoryzujace("");
    ASSERT_TRUE(form.eDataUr.SetFocus());
    EXPECT_EQ(form.eDataUr.Text(), "DD.MM.RRRR");
    EXPECT_FALSE(form._eDataUr.visible);
    ui.AnswerBox("", "Tekst: \"31.02.1980\" nie jest prawidłową datą.", MsgResult::OK);
    form.eDataUr.SetText("31.02.1980");
    EXPECT_FALSE(form.e_Kwota.SetFocus());
    EXPECT_TRUE(form.eDataUr.Focused());
    EXPECT_FALSE(form._eDataUr.visible);
    // The untouched pattern counts as no date.
    form.eDataUr.SetText("DD.MM.RRRR");
    ASSERT_TRUE(form.e_Kwota.SetFocus());
    EXPECT_FALSE(form.eDataUr.date.has_value());
    EXPECT_TRUE(form._eDataUr.visible);

    ui.AnswerBox("", "Tekst: \"12x\" nie jest prawidłową kwotą.", MsgResult::OK);
    form.e_Kwota.Type("12x");
    EXPECT_FALSE(form.BitBtn3.SetFocus());
    EXPECT_EQ(ui.BeepCount(), 1);
    form.e_Kwota.SetText("1.234,5");
    EXPECT_EQ(form.e_Kwota.Text(), "1234,5");
    ASSERT_TRUE(form.BitBtn3.SetFocus());
    EXPECT_DOUBLE_EQ(form.DataKwota->AsFloat(), 1234.5);
    EXPECT_TRUE(failures.empty());
}

TEST_F(EditPodpisTest, AmountFromTheHostAndTheNotices) {
    KwotaPop yes(true, 123456700), no(false, 0);
    {
        TEditPodpis_Form form(&owner);
        form.SetKwotaPop(&yes);
        form.SetWspolneZeznanie(true);
        ui.OnModal("TEditPodpis_Form", [&](platform::ui::Window&) {
            EXPECT_TRUE(form.b_KwotaPop.visible);
            EXPECT_EQ(form.l_KwotaPop.left, form.b_KwotaPop.left + form.b_KwotaPop.width + 15);
            EXPECT_TRUE(form.l_UPL1.visible && form.l_UPL2.visible);
            form.b_KwotaPop.Click();
            form.b_WyslijZPodpisem.Click();
        });
        EXPECT_EQ(form.ShowModal(), ModalResult::OK);
        EXPECT_FALSE(form.bezPodpisu);
        EXPECT_EQ(form.e_Kwota.Text(), "12345,67");
        EXPECT_EQ(yes.calls, 1);
        EXPECT_EQ(yes.refs, 1);
    }
    EXPECT_EQ(yes.refs, 0);
    TEditPodpis_Form form(&owner);
    form.SetKwotaPop(&no);
    form.b_KwotaPop.Click();
    EXPECT_TRUE(form.DataKwota->IsNull());
    form.SetKwotaPop(nullptr);
    ui.OnModal("TEditPodpis_Form", [&](platform::ui::Window&) {
        EXPECT_FALSE(form.b_KwotaPop.visible);
        EXPECT_FALSE(form.l_UPL1.visible || form.l_UPL2.visible);
        form.BitBtn3.Click();
    });
    EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
    EXPECT_TRUE(failures.empty());
}

TEST_F(EditPodpisTest, AboutBoxShowsTheProgramVersion) {
    Tform_info form;
    EXPECT_EQ(form.caption, "O programie");
    EXPECT_EQ(form.l_Apl.caption.find("%s"), std::string::npos);
    EXPECT_EQ(form.l_Version.caption.rfind("kompilacja: ", 0), 0u);
    EXPECT_NE(form.l_Version.caption.find(" data: "), std::string::npos);
}

}  // namespace
}  // namespace qo::library
