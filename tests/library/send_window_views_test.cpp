#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "formmodel/formset/zestaw_formularzy.h"
#include "lib/html_form.h"
#include "library/bstr.h"
#include "library/send_log.h"
#include "library/send_window.h"
#include "platform/ui/headless.h"
#include "tests/library/send_window_fixture.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

using fixtures::Form;
using fixtures::SaveNotices;

struct ReceiptPrintout : IQendroOrvikLibUPOPrint {
    static const IQendroOrvikLibUPOPrintVtbl table;
    ReceiptPrintout() { lpVtbl = &table; }
    std::vector<std::vector<std::string>> calls;
};
const IQendroOrvikLibUPOPrintVtbl ReceiptPrintout::table = {
    [](IQendroOrvikLibUPOPrint*, const QO_GUID*, void**) -> QO_HRESULT { return QO_E_NOINTERFACE; },
    [](IQendroOrvikLibUPOPrint*) -> uint32_t { return 2; },
    [](IQendroOrvikLibUPOPrint*) -> uint32_t { return 1; },
    [](IQendroOrvikLibUPOPrint* self, QO_HWND, QO_BSTR StatusNo, QO_BSTR XML, QO_BSTR UPO) {
        static_cast<ReceiptPrintout*>(self)->calls.push_back(
            {BstrToUtf8(StatusNo), BstrToUtf8(XML), BstrToUtf8(UPO)});
    },
};

// A filled window whose forms' logs can be stored one row at a time.
struct ViewsFixture : fixtures::WindowFixture {
    explicit ViewsFixture(const std::string& forms) : WindowFixture(forms) { Fill(); }
    void Store(int form, const std::string& ref) {
        TLogRow row;
        row.Identyfikator = ref;
        window.OdczytajDaneZPolaEDeklaracje(set.Items(form));
        window.AppendLogRow(row);
        window.ZapiszDaneDoPolaEDeklaracje(set.Items(form));
    }
};

TEST(SendWindowViewsTest, SaveNoticesOnePerFormAfterTheFirstSend) {
    ViewsFixture f(Form("1") + Form("2"));
    SaveNotices host;
    f.window.SetOnSaveData(&host);
    f.Store(0, "A1");
    f.Store(1, "B1");
    f.Store(0, "A2");
    f.backend.Advance(20);
    // Nothing was sent, read or deleted yet: the notices wait.
    EXPECT_TRUE(host.ids.empty());
    f.window.Run().SetBylaPoprawnaWysylkaLubSprawdzanieStatusu();
    f.window.TimerOnSave.SetEnabled(true);
    f.backend.Advance(20);
    ASSERT_EQ(host.ids, (std::vector<std::string>{"1", "2"}));
    const std::vector<TLogRow> first = LogRowsFromText(host.data[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].Identyfikator, "A2");
    // A later store is handed over on the next tick; closing flushes a pending one.
    f.Store(1, "B2");
    f.window.Close();
    ASSERT_EQ(host.ids, (std::vector<std::string>{"1", "2", "2"}));
}

TEST(SendWindowViewsTest, ReceiptCommands) {
    struct Case {
        const char* name;
        bool printout;
        bool test;
        const char* item;  // a receipt menu item chosen instead of the button
        std::vector<std::string> boxes;
        int printed;
        int pages;
        const char* clipboard;
    };
    const Case cases[] = {
        {"host printout", true, false, "", {}, 1, 0, ""},
        {"test row", true, true, "", {"TESTOWEGO systemu"}, 0, 0, ""},
        {"copy and open with the box", false, false, "", {"Po otwarciu dokumentu"}, 0, 1, "R-77"},
        {"open-page item without the box", false, false, "otworzUPO_menu", {}, 0, 1, "R-77"},
        {"copy only",
         false,
         false,
         "KopiujDoSchowka_menu",
         {"Teraz możesz otworzyć"},
         0,
         0,
         "R-77"},
    };
    for (const Case& c : cases) {
        TLogRow row;
        row.TEST = c.test;
        row.Identyfikator = "R-77";
        row.StatusNo = 200;
        row.XML = "<D>x</D>";
        row.UPO = "<UPO/>";
        ViewsFixture f(Form("1"));
        f.logs["1"] = LogRowsToText({row});
        f.window.OdczytajDaneZPolaEDeklaracje(f.set.Items(0));
        ReceiptPrintout host;
        if (c.printout) f.window.SetUPOPrint(&host);
        f.window.MenuTimerTimer();
        int pages = 0;
        f.backend.OnModal("TPelmixLIBWebProwserForm", [&](ui::Window& w) {
            ++pages;
            w.SetModalResult(ui::ModalResult::Cancel);
        });
        for (const std::string& box : c.boxes) f.backend.AnswerBox("", box, ui::MsgResult::OK);
        if (*c.item) {
            EXPECT_TRUE(f.window.menuUPO.Find(c.item)->Click()) << c.name;
        } else {
            f.window.b_UPOPrint.Click();
        }
        EXPECT_TRUE(f.backend.Failures().empty()) << c.name;
        ASSERT_EQ(static_cast<int>(host.calls.size()), c.printed) << c.name;
        if (c.printed) {
            EXPECT_EQ(host.calls[0], (std::vector<std::string>{"200", "<D>x</D>", "<UPO/>"}));
        }
        EXPECT_EQ(pages, c.pages) << c.name;
        EXPECT_EQ(f.backend.Clipboard(), c.clipboard) << c.name;
    }
}

TEST(SendWindowViewsTest, ReceiptCheckExplainsTheRowsStatus) {
    struct Case {
        const char* xml;
        std::optional<int> status;
        const char* box;
        bool result;
    };
    const Case cases[] = {
        {"", 200, "Brak danych XML.", false},
        {"<D/>", 200, "", true},
        {"<D/>", std::nullopt, "oczekują na wysyłkę", false},
        {"<D/>", 301, "oczekują na weryfikację", false},
        {"<D/>", 401, "nie zostały przyjęte", false},
        {"<D/>", 101, "nie zostały skutecznie wysłane", false},
        {"<D/>", 201, "", false},
    };
    for (const Case& c : cases) {
        TLogRow row;
        row.Identyfikator = "R";
        row.StatusNo = c.status;
        row.XML = c.xml;
        ViewsFixture f(Form("1"));
        f.logs["1"] = LogRowsToText({row});
        f.window.OdczytajDaneZPolaEDeklaracje(f.set.Items(0));
        if (*c.box) f.backend.AnswerBox("UWAGA!", c.box, ui::MsgResult::OK);
        EXPECT_EQ(f.window.CheckRowForReceipt(), c.result) << c.box;
        EXPECT_TRUE(f.backend.Failures().empty()) << c.box;
    }
}

TEST(SendWindowViewsTest, LongPreviewIsCutAtAMillionCharacters) {
    ViewsFixture f(Form("1"));
    f.window.PreviewFinished(std::string(1000001, 'a'), "", 0);
    EXPECT_EQ(f.window.LastHTML(),
              std::string(1000000, 'a') + "... Zbyt dużo danych do wyświetlenia!");
    std::string polish;
    for (int i = 0; i < 1000000; ++i) polish += "ż";
    f.window.PreviewFinished(polish, "", 0);
    EXPECT_EQ(f.window.LastHTML(), polish);
    f.window.PreviewFinished("<p>nie</p>", "Błąd arkusza", 1);
    EXPECT_EQ(f.window.LastHTML(), "Błąd arkusza");
    ASSERT_NE(f.window.HTMLForm(), nullptr);
    EXPECT_NE(f.window.HTMLForm()->HTML->Viewer1->Page().text.find("Błąd arkusza"),
              std::string::npos);
}

TEST(SendWindowViewsTest, DefinitionFoundAsFileAndResourceIsListedOnce) {
    qo::test::TempRegistry registry;
    const fs::path dir = fs::temp_directory_path() / ("qo-digx-" + std::to_string(::getpid()));
    fs::create_directories(dir / "DigX");
    std::ofstream(dir / "ZZ1.digx") << "x";
    std::ofstream(dir / "DigX" / "PIT37.DIGX") << "x";
    std::ofstream(dir / "notatka.txt") << "x";
    const std::vector<std::string> names =
        ListDefinitionFiles(dir, {"ZZ1_DIGX", "VAT7_digx", "XSDFILES_HTA"});
    fs::remove_all(dir);
    EXPECT_EQ(names, (std::vector<std::string>{"PIT37.DIGX", "VAT7.DIGX", "ZZ1.digx"}));
}

}  // namespace
}  // namespace qo::library
