#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

// A scriptable backend for tests and for runs without a screen. While it lives it is the
// application's backend, the calling thread is the window thread and its virtual clock is the
// platform clock, so timers and timestamps move only when the test lets time pass.
//
// A test registers a handler per window class that acts on the controls and closes the window
// with a modal result, and queues answers for message boxes and dialogs (matched on caption and
// text). Every window, box, dialog, clipboard, shell, mail and print call goes into the
// transcript. A modal window or box that nothing answers is a failure: the failure reporter
// gets its caption and text, and the window or box is closed as if cancelled, so a test never
// hangs. The default reporter throws UnexpectedDialog.
class HeadlessBackend : public Backend {
public:
    struct UnexpectedDialog : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    using WindowHandler = std::function<void(Window&)>;
    using FailureReporter = std::function<void(const std::string&)>;

    HeadlessBackend();
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Handles every modal showing of windows of that class (replacing an earlier handler).
    void OnModal(std::string class_name, WindowHandler handler);
    // Boxes: the first queued answer whose caption equals the box's (empty: any caption) and
    // whose text occurs in the box's text is used once.
    void AnswerBox(std::string caption, std::string text_part, MsgResult answer);
    // File dialogs by title (empty: any); none cancels.
    void AnswerFileDialog(std::string title, std::optional<std::string> file_name);
    void AnswerPrintDialog(bool confirm, PrintRange range = PrintRange::All, int from_page = 0,
                           int to_page = 0);
    // The find dialog: the text is typed and one find request made.
    void AnswerFind(std::string text, bool match_case = false);
    void AnswerInput(std::string caption, std::optional<std::string> value);
    void AnswerFolder(std::string title, std::optional<std::string> folder);
    // The next popup menu of that name chooses that item (empty: closes without a choice).
    void AnswerPopup(std::string menu_name, std::string item_name);

    void SetFailureReporter(FailureReporter reporter) { reporter_ = std::move(reporter); }
    const std::vector<std::string>& Failures() const { return failures_; }

    // Virtual monotonic time in milliseconds, and the clock itself (to set the wall time).
    std::int64_t Now() const { return clock_.MonotonicMs(); }
    VirtualClock& Clock() { return clock_; }
    // Lets time pass: due timers fire in order of their due times, posted work runs.
    void Advance(std::int64_t ms);
    void ProcessMessages();

    void SetMonitors(std::vector<Rect> work_areas) { monitors_ = std::move(work_areas); }
    void SetPointer(Point p) { pointer_ = p; }
    std::string Clipboard() const { return clipboard_; }

    const std::vector<std::string>& Transcript() const { return transcript_; }
    // Whether some transcript line contains the fragment.
    bool TranscriptHas(std::string_view fragment) const;
    void ClearTranscript() { transcript_.clear(); }
    const std::vector<MailRequest>& Mails() const { return mails_; }
    const std::vector<std::string>& ShellOpens() const { return shell_opens_; }
    int PrintCount() const { return prints_; }
    int BeepCount() const { return beeps_; }
    int ModalCount(std::string_view class_name) const;

    // Backend.
    void WindowShown(Window& window, bool activate) override;
    void WindowHidden(Window& window) override;
    ModalResult RunModal(Window& window) override;
    MsgResult ShowMessageBox(const MessageBoxRequest& request) override;
    bool RunFileDialog(FileDialog& dialog) override;
    bool RunPrintDialog(PrintDialog& dialog) override;
    void RunFindDialog(FindDialog& dialog) override;
    bool RunInputQuery(std::string_view caption, std::string_view prompt,
                       std::string& value) override;
    // Answered from the same queue as input boxes; the transcript never shows the answer.
    bool RunSecretQuery(std::string_view caption, std::string_view prompt,
                        std::string& value) override;
    std::optional<std::string> RunFolderBrowser(std::string_view title,
                                                std::string_view start_dir) override;
    void ShowPopupMenu(PopupMenu& menu, Point at) override;
    void SetClipboardText(std::string_view text) override;
    std::string ClipboardText() override { return clipboard_; }
    std::vector<Rect> MonitorWorkAreas() override { return monitors_; }
    Point PointerPos() override { return pointer_; }
    void SetCursor(Cursor cursor) override;
    void Beep() override;
    void Print(std::string_view title, std::string_view text, int from_page, int to_page) override;
    void Navigate(WebView& view, std::string_view url) override;
    std::optional<bool> InterceptShellOpen(std::string_view target,
                                           std::string_view params) override;
    std::optional<bool> InterceptMail(const MailRequest& mail) override;

private:
    struct BoxAnswer {
        std::string caption;
        std::string text_part;
        MsgResult answer;
    };
    struct NamedAnswer {
        std::string key;
        std::optional<std::string> value;
    };
    struct PrintAnswer {
        bool confirm;
        PrintRange range;
        int from_page;
        int to_page;
    };
    struct FindAnswer {
        std::string text;
        bool match_case;
    };

    void Fail(const std::string& message);
    void Note(std::string line) { transcript_.push_back(std::move(line)); }
    static std::optional<std::string> TakeNamed(std::deque<NamedAnswer>& queue,
                                                std::string_view key, bool& found);

    VirtualClock clock_;
    ScopedClock scoped_clock_;
    std::map<std::string, WindowHandler, std::less<>> handlers_;
    std::map<std::string, int, std::less<>> modal_counts_;
    std::deque<BoxAnswer> boxes_;
    std::deque<NamedAnswer> files_;
    std::deque<PrintAnswer> prints_queue_;
    std::deque<FindAnswer> finds_;
    std::deque<NamedAnswer> inputs_;
    std::deque<NamedAnswer> folders_;
    std::deque<NamedAnswer> popups_;
    FailureReporter reporter_;
    std::vector<std::string> failures_;
    std::vector<Rect> monitors_{{0, 0, 1920, 1040}};
    Point pointer_;
    std::string clipboard_;
    std::vector<std::string> transcript_;
    std::vector<MailRequest> mails_;
    std::vector<std::string> shell_opens_;
    int prints_ = 0;
    int beeps_ = 0;
    Backend* previous_backend_ = nullptr;
};

}  // namespace qo::platform::ui
