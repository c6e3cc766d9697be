// The library's windows through the GTK toolkit: each is driven by the same kind of scripted
// handler the headless tests use, photographed once it has settled, and checked for controls
// whose text does not fit.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EDeklaracje/cert_list.h"
#include "EDeklaracje/cert_list_form.h"
#include "EDeklaracje/root_ca_installer.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "lib/message_boxes.h"
#include "lib/report.h"
#include "lib/universal_list_box.h"
#include "library/edit_podpis_form.h"
#include "library/info_form.h"
#include "library/send_log.h"
#include "library/send_window.h"
#include "platform/cert_store.h"
#include "platform/codepage.h"
#include "platform/string_list.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/tree_view.h"
#include "tests/library/host_test_support.h"
#include "tests/platform/ui/gtk/desktop_test.h"
#include "tests/support/signing_certs.h"

namespace qo {
namespace {

namespace ui = platform::ui;
using test::DesktopTest;

TEST_F(DesktopTest, MessageBoxesAnswerWithTheButtonPressed) {
    struct Case {
        const char* shot;
        const char* text;
        unsigned flags;
        const char* button;
        ui::MsgResult result;
    };
    const Case cases[] = {
        {"message_box_error", "Proszę o wpisanie daty urodzenia podatnika",
         ui::kMbOk | ui::kMbIconError, "OK", ui::MsgResult::OK},
        {"message_box_question",
         "Dokument był już wysłany i przyjęty.\nCzy na pewno wysłać go ponownie?",
         ui::kMbYesNo | ui::kMbIconQuestion, "No", ui::MsgResult::No},
    };
    for (const Case& c : cases) {
        AnswerBox(c.shot, c.button);
        EXPECT_EQ(lib::AppMessageBox(c.text, "UWAGA!", c.flags), c.result) << c.shot;
    }
    EXPECT_EQ(shots.size(), 2u);
}

TEST_F(DesktopTest, SigningModeDialogSendsWithoutSignature) {
    ui::Window owner("TSelectFormulToSend_Form");
    library::TEditPodpis_Form dialog(&owner);
    dialog.HtmlLabel1.LoadFromString(
        "Informację można złożyć z danymi autoryzującymi: <b>NIP</b>, <b>PESEL</b>, imię, "
        "nazwisko, data urodzenia i kwota przychodu z zeszłorocznego zeznania.");
    dialog.SetWspolneZeznanie(true);
    dialog.SetDaneAutoryzujace("NIP=5261040828\nPESEL=02270803628\nNAZWISKO=Kowalska\nIMIE1=Zofia");
    OnModal("TEditPodpis_Form", "signing_mode_dialog", [](ui::Window& w) {
        auto& kwota = w.Get<ui::Edit>("e_Kwota");
        kwota.SetFocus();
        kwota.Type("1 234,56");
        w.Get<ui::Button>("BitBtn1").Click();
    });
    EXPECT_EQ(dialog.ShowModal(), ui::ModalResult::OK);
    EXPECT_TRUE(dialog.bezPodpisu);
    EXPECT_EQ(dialog.e_Kwota.Text(), "1234,56");
}

TEST_F(DesktopTest, PickListReturnsTheChosenPosition) {
    platform::StringList list;
    list.SetText(
        "Pierwszy Urząd Skarbowy w Białymstoku\nDrugi Urząd Skarbowy w Białymstoku\n"
        "Urząd Skarbowy w Łomży\nUrząd Skarbowy w Suwałkach\nUrząd Skarbowy w Zambrowie");
    OnModal("TForm_UniversalListBox", "pick_list", [](ui::Window& w) {
        w.Get<ui::ListBox>("ListBox").Select(2);
        w.Get<ui::Button>("BitBtn1").Click();
    });
    std::string chosen;
    EXPECT_EQ(lib::ShowUniversalListBoxAtCursor("Wybierz urząd skarbowy", "", &list, 0, chosen), 2);
    EXPECT_EQ(chosen, "Urząd Skarbowy w Łomży");
}

TEST_F(DesktopTest, ReportShowsItsLines) {
    lib::ClearRaport();
    lib::AddRaport("<b>Deklaracja PIT-37</b>");
    lib::AddRaport("<font color=blue>Trwa wysyłanie dokumentu do systemu e-Deklaracje…</font>");
    lib::AddRaport("<font color=green>Dokument został przyjęty. Status: 200</font>");
    lib::AddRaport("<font color=red>Błąd: brak połączenia z serwerem</font>");
    OnModal("Tform_Raport", "report", [](ui::Window& w) { w.Close(); });
    lib::ShowRaportModal("Raport");
    EXPECT_EQ(shots, std::vector<std::string>{"report"});
    lib::ClearRaport();
}

TEST_F(DesktopTest, SendWindowListsTheFormsAndTheirLog) {
    const std::string forms =
        "[FORM_1]\r\nsymbol=PIT-37\r\nname=Zeznanie o wysokości osiągniętego dochodu\r\nID=1\r\n"
        "MDID=\r\nType=1\r\n"
        "[FORM_2]\r\nsymbol=PIT/O\r\nname=Informacja o odliczeniach\r\nID=2\r\nMDID=1\r\n"
        "Type=1\r\n";
    platform::StringList lines;
    lines.SetText(forms);
    formmodel::TZestawFormularzy set;
    set.LoadFromStrings(lines);
    library::TLogRow accepted;
    accepted.Identyfikator = "8a4e3f2c9b1d4e5f8a7b6c5d4e3f2a1b";
    accepted.DataCzas = 46380.5;
    accepted.StatusNo = 200;
    accepted.StatusTx = "Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO";
    library::TLogRow test = accepted;
    test.TEST = true;
    test.StatusTx = "Dokument w trakcie przetwarzania, sprawdź wynik następnej weryfikacji";
    test.StatusNo = 302;
    const std::string log = library::LogRowsToText({test, accepted});

    library::TSelectFormulToSend_Form window;
    window.OnLoadData = [&](const std::string&, std::string& data) { data = log; };
    library::TFormulEntries list;
    for (int i = 0; i < set.Count(); ++i)
        list.push_back({set.Items(i)->UserShortCaption(), set.Items(i)});
    window.SetFormulList(list);
    OnModal("TSelectFormulToSend_Form", "send_window", [](ui::Window& w) {
        EXPECT_EQ(w.Get<ui::TreeView>("ListBox1").Count(), 2);
        w.Close();
    });
    EXPECT_EQ(window.ShowModal(), ui::ModalResult::Cancel);
    EXPECT_EQ(shots, std::vector<std::string>{"send_window"});
}

TEST_F(DesktopTest, CertificateListOnBothPages) {
    test::TempCertStores stores;
    test::SigningCA ca;
    stores.Trust(ca.Root());
    // The first certificate list tells the user about the built-in CA certificates it adds.
    edeklaracje::ResetRootCertificateInstaller();
    AnswerBox("root_ca_notice", "OK");
    for (const char* person : {"Jan Kowalski", "Zofia Nowak-Wiśniewska"}) {
        test::SignerSpec spec;
        spec.subject = {{"CN", person}, {"O", "Biuro Rachunkowe Łódź"}};
        platform::AddToStore(platform::CertStoreAccess::CurrentUser, "MY",
                             platform::NewEntry::Certificate(ca.Issue(spec).cert.get(), person));
    }
    struct Case {
        const char* shot;
        bool auth_page;
    };
    for (const Case c : {Case{"cert_list", false}, Case{"cert_list_auth_data", true}}) {
        edeklaracje::TCertList list("MY");
        edeklaracje::TCertList_Form form;
        form.SetSignDataEDeklaracje(&list);
        form.SetAuthDataShow(c.auth_page);
        if (c.auth_page) form.PageControl1.SetActivePage(&form.tsAuthData);
        OnModal("TCertList_Form", c.shot, [&](ui::Window&) {
            if (c.auth_page) {
                form.Button2.Click();
                return;
            }
            form.ListBox1.Select(1);
            form.ListBox1.DblClick();
        });
        EXPECT_EQ(form.ShowModal(), c.auth_page ? ui::ModalResult::Cancel : ui::ModalResult::OK)
            << c.shot;
        if (!c.auth_page) {
            EXPECT_EQ(list.CertIndex(), 1);
        }
    }
}

// A window that gives its controls no places is laid out in reading order.
TEST_F(DesktopTest, AboutBoxWithoutDesignedPlaces) {
    OnModal("Tform_info", "about_box",
            [](ui::Window& w) { w.Get<ui::Button>("OKButton").Click(); });
    library::ShowAboutBox();
    EXPECT_EQ(shots, std::vector<std::string>{"about_box"});
}

// What `qohost wizard` does: the sample's definition and form set through the host exports,
// then the send window for a person.
TEST_F(DesktopTest, WizardOpensTheSendWindowOnTheFormSet) {
    using library::Arg;
    const std::filesystem::path sample = library::kSample;
    Arg name("ZZ1.DIGX");
    Arg definition(library::ReadFile(sample / "ZZ1.DIGX"));
    ASSERT_TRUE(AddDigX(name.b, definition.b));
    Arg data(platform::Cp1250ToUtf8(library::ReadFile(sample / "forms.ini")));
    ASSERT_TRUE(AddData(data.b));
    OnModal("TSelectFormulToSend_Form", "wizard", [](ui::Window& w) {
        const auto& tree = w.Get<ui::TreeView>("ListBox1");
        ASSERT_EQ(tree.Count(), 1);
        EXPECT_EQ(tree.Selected(), tree.TopItems()[0].get());
        EXPECT_TRUE(w.Get<ui::Button>("b_Wyslij").Usable());
        w.Close();
    });
    Arg auth("");
    EXPECT_FALSE(ShowWizard(0, QO_FALSE, auth.b, QO_TRUE));
    EXPECT_EQ(shots, std::vector<std::string>{"wizard"});
    Clear();
}

}  // namespace
}  // namespace qo
