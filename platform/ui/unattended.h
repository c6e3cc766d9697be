#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/backend.h"

namespace qo::platform::ui {

// One rule of an answers file.
struct AnswerRule {
    enum class Kind { Click, Select, Box, Input };
    Kind kind = Kind::Click;
    std::string window_class;  // click, select
    std::string control;       // click, select
    int index = 0;             // select
    std::string text;          // box, input: a part of the caption or text
    std::string answer;        // box: the button; input: the value
    bool used = false;
};

// Reads the rules of an answers file (UTF-8, one rule a line, "#" starts a comment, blanks
// separate fields, double quotes keep a field with blanks together). A line that is not a rule
// is named in `errors` and left out.
std::vector<AnswerRule> ParseAnswerRules(std::string_view text, std::vector<std::string>& errors);

// The built-in backend of a run without a screen: nothing is shown; a window that waits for the
// user and a box or dialog are answered by the rules, each rule once, the click and select rules
// of one window class in file order. What no rule answers is closed with Cancel and written to
// standard error, so an unattended run never hangs.
class UnattendedBackend : public Backend {
public:
    explicit UnattendedBackend(std::vector<AnswerRule> rules = {});
    // The rules of the file named by QO_UI_ANSWERS (none when it is not set).
    static std::vector<AnswerRule> RulesFromEnvironment();

    void WindowShown(Window&, bool) override {}
    void WindowHidden(Window&) override {}
    ModalResult RunModal(Window& window) override;
    MsgResult ShowMessageBox(const MessageBoxRequest& request) override;
    bool RunFileDialog(FileDialog& dialog) override;
    bool RunPrintDialog(PrintDialog&) override;
    void RunFindDialog(FindDialog&) override;
    bool RunInputQuery(std::string_view caption, std::string_view prompt,
                       std::string& value) override;
    bool RunSecretQuery(std::string_view caption, std::string_view prompt,
                        std::string& value) override {
        return RunInputQuery(caption, prompt, value);
    }
    std::optional<std::string> RunFolderBrowser(std::string_view title,
                                                std::string_view start_dir) override;
    void ShowPopupMenu(PopupMenu&, Point) override {}
    void SetClipboardText(std::string_view text) override { clipboard_ = text; }
    std::string ClipboardText() override { return clipboard_; }
    std::vector<Rect> MonitorWorkAreas() override { return {{0, 0, 1920, 1040}}; }
    Point PointerPos() override { return {}; }
    void SetCursor(Cursor) override {}
    void Beep() override {}
    void Print(std::string_view, std::string_view, int, int) override {}
    void Navigate(WebView&, std::string_view) override {}
    std::optional<bool> InterceptShellOpen(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<bool> InterceptMail(const MailRequest&) override { return std::nullopt; }

private:
    bool ApplyNextRule(Window& window);
    std::optional<std::string> TakeInput(std::string_view caption, std::string_view prompt);

    std::vector<AnswerRule> rules_;
    std::string clipboard_;
};

}  // namespace qo::platform::ui
