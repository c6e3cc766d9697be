// Unattended runs: windows, boxes and questions answered from the rules of an answers file.

#include "platform/ui/unattended.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

TEST(AnswerRulesTest, ReadsRulesQuotesAndCommentsAndNamesBadLines) {
    std::vector<std::string> errors;
    const auto rules = ParseAnswerRules(
        "# plik odpowiedzi\n"
        "click TPocztaEDeklaracje_Form b_Sign   # podpisz\n"
        "\n"
        "select TCertList_Form ListBox1 2\r\n"
        "box \"Czy przerwać wysyłanie?\" Tak\n"
        "input \"Podpis elektroniczny\" \"hasło # z odstępem\"\n"
        "select TCertList_Form ListBox1 -1\n"
        "click TylkoKlasa\n"
        "input \"niezamknięty cudzysłów\n",
        errors);
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].kind, AnswerRule::Kind::Click);
    EXPECT_EQ(rules[0].window_class, "TPocztaEDeklaracje_Form");
    EXPECT_EQ(rules[0].control, "b_Sign");
    EXPECT_EQ(rules[1].kind, AnswerRule::Kind::Select);
    EXPECT_EQ(rules[1].index, 2);
    EXPECT_EQ(rules[2].text, "Czy przerwać wysyłanie?");
    EXPECT_EQ(rules[2].answer, "Tak");
    EXPECT_EQ(rules[3].answer, "hasło # z odstępem");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("wiersz 7:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[2].rfind("wiersz 9:", 0), 0u) << errors[2];
}

// A window with a list and two buttons; "Dalej" needs a chosen line.
class Picker : public Window {
public:
    Picker() : Window("TPicker") {
        caption = "Wybór";
        Add<Label>("l_Info").caption = "Wybierz pozycję";
        auto& list = Add<ListBox>("lb_Items");
        list.Add("A");
        list.Add("B");
        auto& next = Add<Button>("b_Next");
        next.on_click = [this, &list](Button&) {
            chosen = list.ItemIndex();
            if (chosen >= 0) SetModalResult(ModalResult::OK);
        };
        Add<Button>("b_Cancel").modal_result = ModalResult::Cancel;
    }
    int chosen = -1;
};

class UnattendedTest : public ::testing::Test {
protected:
    void Use(const std::string& text) {
        std::vector<std::string> errors;
        backend = std::make_unique<UnattendedBackend>(ParseAnswerRules(text, errors));
        ASSERT_TRUE(errors.empty());
        App().SetBackend(backend.get());
        App().Dispatch().AttachToCurrentThread();
    }
    ~UnattendedTest() override { App().SetBackend(nullptr); }
    std::unique_ptr<UnattendedBackend> backend;
};

TEST_F(UnattendedTest, WindowRulesRunInFileOrderEachOnce) {
    Use("click TPicker b_Next\nselect TPicker lb_Items 1\nclick TPicker b_Next\n");
    Picker first;
    // The first click finds no line chosen and the window waits on: the next rules follow.
    EXPECT_EQ(first.ShowModal(), ModalResult::OK);
    EXPECT_EQ(first.chosen, 1);

    // Every rule is used: the second window is closed with Cancel and named on stderr.
    Picker second;
    testing::internal::CaptureStderr();
    EXPECT_EQ(second.ShowModal(), ModalResult::Cancel);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TPicker \"Wybór\": Wybierz pozycję"), std::string::npos) << err;
}

TEST_F(UnattendedTest, BoxesAndQuestionsByTextOrCaption) {
    Use("box \"przerwać\" Tak\nbox UWAGA! Anuluj\ninput Hasło tajne\nbox zapis Nie\n");
    struct Case {
        const char* name;
        const char* text;
        const char* caption;
        unsigned flags;
        MsgResult expected;
    } cases[] = {
        {"by text", "Czy przerwać wysyłanie?", "UWAGA!", kMbYesNo, MsgResult::Yes},
        {"by caption", "Brak połączenia.", "UWAGA!", kMbOkCancel, MsgResult::Cancel},
        // The only rule that matches names a button the box lacks: closed with its default.
        {"no such button", "Błąd zapisu", "Informacja", kMbOk, MsgResult::OK},
        {"rule used up", "Czy przerwać wysyłanie?", "UWAGA!", kMbYesNo | kMbDefButton2,
         MsgResult::No},
        {"no rule, Cancel", "Coś innego", "Pytanie", kMbYesNoCancel, MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(c.text, c.caption, c.flags), c.expected) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), c.expected == MsgResult::Yes || std::string(c.name) == "by caption")
            << c.name << ": " << err;
    }
    std::string value;
    EXPECT_TRUE(backend->RunSecretQuery("Podpis", "Hasło klucza:", value));
    EXPECT_EQ(value, "tajne");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(backend->RunInputQuery("Podpis", "Hasło klucza:", value));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Hasło klucza:"), std::string::npos);
}

}  // namespace
}  // namespace qo::platform::ui
