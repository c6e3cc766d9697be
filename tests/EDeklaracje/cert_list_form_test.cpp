/*
 * Works TCertList_Form without a screen: handlers given to ui run while the window is modal, and
 * the tests click, select and type into the controls directly. The form writes its outcome into
 * the TCertList passed to SetSignDataEDeklaracje, which is where the tests look for it. Choosing a
 * line stores its index and empties the authorization data; accepting typed data stores that and
 * sets the index to -1.
 */
#include "EDeklaracje/cert_list_form.h"

#include "EDeklaracje/cert_list.h"
#include "platform/date_time.h"
#include "tests/EDeklaracje/signing_fixture.h"

namespace qo::edeklaracje {
namespace {

using platform::ui::ModalResult;
using platform::ui::MsgResult;

// Adds nothing of its own; the tests use ui, ca and failures from SigningTest.
class CertListFormTest : public SigningTest {};

TEST_F(CertListFormTest, WybierzWithoutALineKeepsTheWindowOpen) {
    TCertList list("MY");
    TCertList_Form form;
    form.SetSignDataEDeklaracje(&list);
    // Starts as OK so that None can only come from reading the form after the click.
    ModalResult afterWybierz = ModalResult::OK;
    // The handler runs inside ShowModal. The result is read between the two clicks, because
    // Button2 then replaces it with Cancel.
    ui.OnModal("TCertList_Form", [&](platform::ui::Window&) {
        form.Button1.Click();
        afterWybierz = form.GetModalResult();
        form.Button2.Click();
    });
    EXPECT_EQ(form.ShowModal(), ModalResult::Cancel);
    EXPECT_EQ(afterWybierz, ModalResult::None);
    EXPECT_EQ(list.CertIndex(), -1);
    // The page for authorization data stays hidden unless SetAuthDataShow(true) is called.
    EXPECT_FALSE(form.tsAuthData.tab_visible);
}

TEST_F(CertListFormTest, ALineShowsItsNamesAndADoubleClickChoosesIt) {
    for (const char* name : {"A", "B"})
        platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                             platform::NewEntry::Certificate(ca.Issue({}).cert.get(), name));
    TCertList list("MY");
    // Earlier data first has to appear in the edits and later be dropped once a certificate is
    // chosen.
    TAuthData old;
    old.SetNIP("1234563218");
    old.SetImie("JAN");
    old.SetNazwisko("KOWAL");
    old.SetDataUrodzenia(platform::EncodeDate(1980, 5, 17));
    list.SetAuthData(old);
    TCertList_Form form;
    form.SetSignDataEDeklaracje(&list);
    ASSERT_EQ(form.ListBox1.Count(), 2);
    // Zero means that each begun update of the list was also ended.
    EXPECT_EQ(form.ListBox1.UpdateCount(), 0);
    EXPECT_EQ(form.eNIPPesel.Text(), "1234563218");
    EXPECT_EQ(form.eDataUrodzenia.Text(), "17.05.1980");
    ui.OnModal("TCertList_Form", [&](platform::ui::Window&) {
        // Lines count from zero, so this is the second certificate, and CertIndex must be 1
        // afterwards.
        form.ListBox1.Select(1);
        form.ListBox1.DblClick();
    });
    EXPECT_EQ(form.ShowModal(), ModalResult::OK);
    EXPECT_EQ(form.Memo1.Text(), list.GetCertificates(1).NameFull());
    EXPECT_EQ(form.Memo2.Text(),
              "Organizacja = Testy\r\nNazwa powszechna = Testowe CA podpisu\r\n");
    EXPECT_EQ(list.CertIndex(), 1);
    EXPECT_TRUE(list.AuthData().IsEmpty());
}

// One form goes through all the steps, so data accepted in one step is still stored when the next
// begins.
TEST_F(CertListFormTest, AuthorizationDataAreCheckedInOrder) {
    struct Step {
        const char* name;
        const char* number;
        const char* imie;
        const char* nazwisko;
        const char* data;
        const char* kwota;
        std::string box;  // empty: closes with OK
        const char* focus;
    };
    // Each refused step fills in what the one before lacked and fails at the next field, which
    // shows the order of the checks. A first name of one space counts as empty, and 31.02.1980 has
    // the right form but is no date.
    const Step steps[] = {
        {"no number", "", "", "", "", "", "Należy wpisać NIP lub Pesel.", "eNIPPesel"},
        {"not a number", "12ab", "", "", "", "",
         "Numeru 12ab nie można rozpoznać ani jako NIP ani jako PESEL.", "eNIPPesel"},
        {"no first name", "80010111110", " ", "", "", "", "Należy wpisać pierwsze imię.", "eImie"},
        {"no surname", "80010111110", "JAN", "", "", "", "Należy wpisać nazwisko.", "eNazwisko"},
        {"no date", "80010111110", "JAN", "KOWAL", "", "", "Należy datę urodzenia.",
         "eDataUrodzenia"},
        {"no such date", "80010111110", "JAN", "KOWAL", "31.02.1980", "",
         "Tekstu \"31.02.1980\" wpisanego jako datę urodzenia nie można rozpoznać.",
         "eDataUrodzenia"},
        {"no amount", "80010111110", "JAN", "KOWAL", "01.01.1980", "",
         "Należy wpisać kwotę. Jeśli kwota wynosi 0 zł należy wpisać 0.", "eKwota"},
        {"not an amount", "80010111110", "JAN", "KOWAL", "01.01.1980", "12x",
         "Tekstu \"12x\" wpisanego jako kwotę nie można rozpoznać.", "eKwota"},
        {"PESEL", "80010111110", "JAN", "KOWAL", "01.01.1980", "1234,5", "", ""},
        {"NIP", " 123-456-32-18 ", "JAN", "KOWAL", "01.01.1980", "0", "", ""},
    };
    TCertList list("MY");
    // A line seems chosen at the start, so the -1 expected at the end must come from accepting the
    // typed data.
    list.SetCertIndex(3);
    TCertList_Form form;
    form.SetSignDataEDeklaracje(&list);
    form.SetAuthDataShow(true);
    form.PageControl1.SetActivePage(&form.tsAuthData);
    for (const Step& s : steps) {
        failures.clear();
        ui.ClearTranscript();
        // The answer is prepared before the click, since the box opens and closes within it.
        if (!s.box.empty()) ui.AnswerBox("", s.box, MsgResult::OK);
        form.eNIPPesel.SetText(s.number);
        form.eImie.SetText(s.imie);
        form.eNazwisko.SetText(s.nazwisko);
        form.eDataUrodzenia.SetText(s.data);
        form.eKwota.SetText(s.kwota);
        // The window is not shown modally here, so the OK of the PESEL step would otherwise still
        // stand when the NIP step is judged.
        form.SetModalResult(ModalResult::None);
        form.Button1.Click();
        EXPECT_TRUE(failures.empty()) << s.name << ": " << (failures.empty() ? "" : failures[0]);
        EXPECT_EQ(form.GetModalResult(), s.box.empty() ? ModalResult::OK : ModalResult::None)
            << s.name;
        if (!s.box.empty()) {
            ASSERT_TRUE(form.ActiveControl()) << s.name;
            // After a refusal the focus must be on the field that has to be corrected.
            EXPECT_EQ(form.ActiveControl()->Name(), s.focus) << s.name;
        }
    }
    // The last step stored a NIP and emptied the PESEL of the step before it.
    const TAuthData& a = list.AuthData();
    EXPECT_EQ(list.CertIndex(), -1);
    // The spaces around the number are removed but its dashes are kept.
    EXPECT_EQ(a.FNIP, "123-456-32-18");
    EXPECT_EQ(a.FPESEL, "");
    EXPECT_EQ(a.FDataUrodzenia, platform::EncodeDate(1980, 1, 1));
    // An amount of 0 is accepted, unlike an empty one.
    EXPECT_EQ(a.FKwota.Scaled, 0);
}

TEST_F(CertListFormTest, EditsTakeOnlyDatesAndAmounts) {
    TCertList_Form form;
    EXPECT_EQ(form.eDataUrodzenia.caption, "&Data urodzenia\r\ndzień.miesiąc.rok");
    EXPECT_EQ(form.eKwota.caption, "&Kwota (zł,gr)");
    // The hint follows the order of the date pattern and uses the given separator.
    EXPECT_EQ(NullDateText("yyyy-MM-dd", '-'), "rok-miesiąc-dzień");
    form.SetAuthDataShow(true);
    form.PageControl1.SetActivePage(&form.tsAuthData);

    ASSERT_TRUE(form.eDataUrodzenia.SetFocus());
    // The dash and the slash both turn into dots, while x is refused with one beep.
    form.eDataUrodzenia.Type("1-5/1980x");
    EXPECT_EQ(form.eDataUrodzenia.Text(), "1.5.1980");
    EXPECT_EQ(ui.BeepCount(), 1);
    ASSERT_TRUE(form.eKwota.SetFocus());
    // Leaving the field completes the date, so 1.5.1980 becomes 01.05.1980 only once the focus has
    // moved on.
    EXPECT_EQ(form.eDataUrodzenia.Text(), "01.05.1980");
    form.eKwota.Type("1234,5zł");
    EXPECT_EQ(form.eKwota.Text(), "1234,5");
    ASSERT_TRUE(form.eImie.SetFocus());
    // The letters were dropped while typing; leaving the field then pads the amount to two
    // decimals.
    EXPECT_EQ(form.eKwota.Text(), "1234,50");
}

}  // namespace
}  // namespace qo::edeklaracje
