/*
 * Plays the user for the UI layer: a call that would open a window or dialog is matched against
 * what a test set up beforehand and gets its reply without a screen. The OnModal and Answer
 * methods fill the handler map and the queues, and the Run and Show methods look up a match, write
 * to the transcript and hand the result back. A queued answer is removed once used, while a modal
 * handler stays registered. An unmatched modal window, message box or dialog goes through Fail,
 * which by default throws out of the UI call. Time stands still on a virtual clock until Advance
 * moves it.
 */
#include "platform/ui/headless.h"

#include <algorithm>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/menu.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

// The switch has no default case, so a compiler that checks switches over enums can report an
// enumerator added later. A value outside the enumeration comes out as "?".
const char* ResultName(MsgResult r) {
    switch (r) {
        case MsgResult::None:
            return "None";
        case MsgResult::OK:
            return "OK";
        case MsgResult::Cancel:
            return "Cancel";
        case MsgResult::Abort:
            return "Abort";
        case MsgResult::Retry:
            return "Retry";
        case MsgResult::Ignore:
            return "Ignore";
        case MsgResult::Yes:
            return "Yes";
        case MsgResult::No:
            return "No";
    }
    return "?";
}

}  // namespace

// The previous backend has to be read before this one is installed, or the destructor would put
// back a pointer to the object being destroyed. The default reporter throws, so a test that wants
// to collect failures must set its own reporter first.
HeadlessBackend::HeadlessBackend()
    : scoped_clock_(clock_),
      reporter_([](const std::string& message) { throw UnexpectedDialog(message); }) {
    previous_backend_ = App().InstalledBackend();
    App().SetBackend(this);
    App().Dispatch().AttachToCurrentThread();
}

// Puts back the backend found at construction, so nested instances must be destroyed in reverse
// order. This body runs before the members go, so the application stops using this object while
// its clock and queues still exist.
HeadlessBackend::~HeadlessBackend() { App().SetBackend(previous_backend_); }

void HeadlessBackend::OnModal(std::string class_name, WindowHandler handler) {
    handlers_[std::move(class_name)] = std::move(handler);
}

// An empty text part matches every text, because searching for an empty string succeeds at
// position 0. With an empty caption as well, the entry answers whichever box comes next, unless an
// earlier entry matches it.
void HeadlessBackend::AnswerBox(std::string caption, std::string text_part, MsgResult answer) {
    boxes_.push_back({std::move(caption), std::move(text_part), answer});
}

void HeadlessBackend::AnswerFileDialog(std::string title, std::optional<std::string> file_name) {
    files_.push_back({std::move(title), std::move(file_name)});
}

void HeadlessBackend::AnswerPrintDialog(bool confirm, PrintRange range, int from_page,
                                        int to_page) {
    prints_queue_.push_back({confirm, range, from_page, to_page});
}

void HeadlessBackend::AnswerFind(std::string text, bool match_case) {
    finds_.push_back({std::move(text), match_case});
}

void HeadlessBackend::AnswerInput(std::string caption, std::optional<std::string> value) {
    inputs_.push_back({std::move(caption), std::move(value)});
}

void HeadlessBackend::AnswerFolder(std::string title, std::optional<std::string> folder) {
    folders_.push_back({std::move(title), std::move(folder)});
}

void HeadlessBackend::AnswerPopup(std::string menu_name, std::string item_name) {
    popups_.push_back({std::move(menu_name), std::move(item_name)});
}

// The message is stored and noted before the reporter runs, since the reporter may throw. If it
// returns instead, the calling method carries on with its fallback result, so callers need a valid
// one ready on both paths.
void HeadlessBackend::Fail(const std::string& message) {
    failures_.push_back(message);
    Note("FAILURE " + message);
    reporter_(message);
}

// Takes the first entry in queue order that fits, not the closest one: with entries "" and "Open"
// queued in that order, a request for "Open" uses up the "" entry. An empty return value has two
// meanings, told apart by found: false means nothing was queued, true means the queued answer is
// to cancel.
std::optional<std::string> HeadlessBackend::TakeNamed(std::deque<NamedAnswer>& queue,
                                                      std::string_view key, bool& found) {
    auto it = std::find_if(queue.begin(), queue.end(),
                           [&](const NamedAnswer& a) { return a.key.empty() || a.key == key; });
    found = it != queue.end();
    if (!found) return std::nullopt;
    std::optional<std::string> value = it->value;
    queue.erase(it);
    return value;
}

// Moves in steps so that a timer callback sees the clock at its own due time. From 100,
// Advance(50) with timers due at 120 and 140 steps by 20, 20 and then 10, running the messages at
// each stop. A negative amount counts as 0 and just runs what is due now.
void HeadlessBackend::Advance(std::int64_t ms) {
    const std::int64_t target = Now() + std::max<std::int64_t>(ms, 0);
    // Work already posted runs before the first timer is looked up, so a timer it starts is taken
    // into account.
    App().Dispatch().ProcessMessages();
    for (;;) {
        // Asked again on each pass, because the callbacks just run may have started or stopped
        // timers.
        std::optional<std::int64_t> due = App().Dispatch().NextTimerDue();
        if (!due || *due > target) break;
        // A timer that is already overdue fires without moving the clock, so time never steps
        // backwards here.
        if (*due > Now()) clock_.Advance(*due - Now());
        App().Dispatch().ProcessMessages();
    }
    clock_.Advance(target - Now());
    App().Dispatch().ProcessMessages();
}

void HeadlessBackend::ProcessMessages() { App().Dispatch().ProcessMessages(); }

// An empty fragment matches as soon as the transcript has one line. Lines dropped by
// ClearTranscript no longer count.
bool HeadlessBackend::TranscriptHas(std::string_view fragment) const {
    return std::any_of(transcript_.begin(), transcript_.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

int HeadlessBackend::ModalCount(std::string_view class_name) const {
    auto it = modal_counts_.find(class_name);
    return it == modal_counts_.end() ? 0 : it->second;
}

void HeadlessBackend::WindowShown(Window& window, bool activate) {
    Note(std::string(activate ? "show " : "show-noactivate ") + window.ClassName() + " \"" +
         window.caption + "\"");
}

void HeadlessBackend::WindowHidden(Window& window) {
    Note("hide " + window.ClassName() + " \"" + window.caption + "\"");
}

ModalResult HeadlessBackend::RunModal(Window& window) {
    // Counted before the handler is looked up, so ModalCount includes showings that nothing
    // handled.
    ++modal_counts_[window.ClassName()];
    Note("modal " + window.ClassName() + " \"" + window.caption + "\"");
    auto it = handlers_.find(window.ClassName());
    if (it == handlers_.end()) {
        // The window's texts are gathered and the window is closed with Cancel before Fail,
        // because a throwing reporter leaves this method at that call.
        const std::string text = WindowTexts(window);
        window.SetModalResult(ModalResult::Cancel);
        window.ModalDone();
        Fail("unexpected modal window " + window.ClassName() + " \"" + window.caption + "\"" +
             (text.empty() ? "" : ": " + text));
        return ModalResult::Cancel;
    }
    // Copied: the handler may register handlers of its own.
    WindowHandler handler = it->second;
    // The handler was chosen before this point, so one registered by the messages run here applies
    // only to later showings. The second pass, after the handler, lets a close that it merely
    // posted take effect before the window is checked for being left open.
    ProcessMessages();
    handler(window);
    ProcessMessages();
    if (!window.ModalDone()) {
        window.SetModalResult(ModalResult::Cancel);
        Fail("modal window " + window.ClassName() + " \"" + window.caption +
             "\" was left open by its handler");
    }
    const ModalResult result = window.GetModalResult();
    Note("modal " + window.ClassName() + " -> " + ResultName(result));
    return result;
}

MsgResult HeadlessBackend::ShowMessageBox(const MessageBoxRequest& request) {
    ProcessMessages();  // a modal loop serves the queue while it runs
    // For example, an entry with an empty caption, the text part "Delete" and the answer Yes fits
    // a box "Confirm" saying "Delete 3 rows?". The comparison is case-sensitive.
    auto it = std::find_if(boxes_.begin(), boxes_.end(), [&](const BoxAnswer& a) {
        return (a.caption.empty() || a.caption == request.caption) &&
               request.text.find(a.text_part) != std::string::npos;
    });
    if (it == boxes_.end()) {
        // A box without a Cancel button, such as one with just Yes and No, cannot report Cancel,
        // so its default result stands in.
        const MsgResult closed = HasButton(request.buttons, MsgResult::Cancel)
                                     ? MsgResult::Cancel
                                     : request.DefaultResult();
        Note("box \"" + request.caption + "\" \"" + request.text + "\" unanswered");
        Fail("unexpected message box \"" + request.caption + "\": " + request.text);
        return closed;
    }
    MsgResult answer = it->answer;
    boxes_.erase(it);
    // The entry is already off the queue here, so an answer naming a button the box lacks is used
    // up and does not carry over to the next box.
    if (!HasButton(request.buttons, answer)) {
        Fail("message box \"" + request.caption + "\" has no button " + ResultName(answer));
        answer = request.DefaultResult();
    }
    Note("box \"" + request.caption + "\" \"" + request.text + "\" -> " + ResultName(answer));
    return answer;
}

// The dialog's file name is written only when a name was queued; after a cancel or a missing
// answer it keeps the caller's value. A queued cancel is a normal answer and records no failure.
bool HeadlessBackend::RunFileDialog(FileDialog& dialog) {
    ProcessMessages();
    const char* kind = dialog.kind == FileDialogKind::Save ? "save" : "open";
    bool found = false;
    std::optional<std::string> answer = TakeNamed(files_, dialog.title, found);
    if (!found) {
        Note(std::string("dialog ") + kind + " \"" + dialog.title + "\" unanswered");
        Fail(std::string("unexpected ") + kind + " dialog \"" + dialog.title + "\"");
        return false;
    }
    Note(std::string("dialog ") + kind + " \"" + dialog.title + "\" -> " +
         (answer ? *answer : std::string("cancel")));
    if (!answer) return false;
    dialog.file_name = *answer;
    return true;
}

bool HeadlessBackend::RunPrintDialog(PrintDialog& dialog) {
    ProcessMessages();
    if (prints_queue_.empty()) {
        Note("dialog print unanswered");
        Fail("unexpected print dialog");
        return false;
    }
    // Print answers have no key and are used strictly in the order queued. The copy is needed
    // because the entry is removed before its fields are read.
    const PrintAnswer answer = prints_queue_.front();
    prints_queue_.pop_front();
    Note(std::string("dialog print -> ") + (answer.confirm ? "OK" : "cancel"));
    if (!answer.confirm) return false;
    dialog.print_range = answer.range;
    // The page numbers are copied only for a page range; for other ranges the dialog keeps the
    // ones it came with.
    if (answer.range == PrintRange::PageNums) {
        dialog.from_page = answer.from_page;
        dialog.to_page = answer.to_page;
    }
    return true;
}

void HeadlessBackend::RunFindDialog(FindDialog& dialog) {
    ProcessMessages();
    if (finds_.empty()) {
        Note("dialog find unanswered");
        Fail("unexpected find dialog");
        return;
    }
    // The answer leaves the queue before the callback runs, so a find dialog opened from inside
    // the callback takes the next answer.
    const FindAnswer answer = finds_.front();
    finds_.pop_front();
    Note("dialog find \"" + answer.text + "\"");
    dialog.find_text = answer.text;
    dialog.match_case = answer.match_case;
    if (dialog.on_find) dialog.on_find(dialog);
}

bool HeadlessBackend::RunInputQuery(std::string_view caption, std::string_view prompt,
                                    std::string& value) {
    bool found = false;
    std::optional<std::string> answer = TakeNamed(inputs_, caption, found);
    if (!found) {
        Note("input \"" + std::string(caption) + "\" unanswered");
        Fail("unexpected input box \"" + std::string(caption) + "\": " + std::string(prompt));
        return false;
    }
    Note("input \"" + std::string(caption) + "\" -> " + (answer ? *answer : "cancel"));
    if (!answer) return false;
    value = *answer;
    return true;
}

// Shares its queue with RunInputQuery, so an entry with an empty caption goes to whichever of the
// two asks first. Only "***" is noted for a given answer, and the failure message holds just the
// caption and prompt.
bool HeadlessBackend::RunSecretQuery(std::string_view caption, std::string_view prompt,
                                     std::string& value) {
    bool found = false;
    std::optional<std::string> answer = TakeNamed(inputs_, caption, found);
    if (!found) {
        Note("secret input \"" + std::string(caption) + "\" unanswered");
        Fail("unexpected secret input box \"" + std::string(caption) +
             "\": " + std::string(prompt));
        return false;
    }
    Note("secret input \"" + std::string(caption) + "\" -> " + (answer ? "***" : "cancel"));
    if (!answer) return false;
    value = *answer;
    return true;
}

// Both a queued cancel and a missing answer return nullopt; only the latter is recorded as a
// failure. The start directory has no influence on the result.
std::optional<std::string> HeadlessBackend::RunFolderBrowser(std::string_view title,
                                                             std::string_view) {
    bool found = false;
    std::optional<std::string> answer = TakeNamed(folders_, title, found);
    if (!found) {
        Note("folder \"" + std::string(title) + "\" unanswered");
        Fail("unexpected folder browser \"" + std::string(title) + "\"");
        return std::nullopt;
    }
    Note("folder \"" + std::string(title) + "\" -> " + (answer ? *answer : "cancel"));
    return answer;
}

void HeadlessBackend::ShowPopupMenu(PopupMenu& menu, Point at) {
    Note("popup " + menu.Name() + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
    bool found = false;
    std::optional<std::string> item = TakeNamed(popups_, menu.Name(), found);
    // Unlike boxes and dialogs, a popup with no queued answer is not a failure: it closes without
    // a choice, just as an empty item name does.
    if (!found || !item || item->empty()) return;
    if (MenuItem* chosen = menu.Find(*item)) {
        // Click returning false is taken to mean the item is disabled, so a test cannot choose an
        // item the user could not.
        if (!chosen->Click()) Fail("popup item " + *item + " of " + menu.Name() + " is disabled");
    } else {
        Fail("popup " + menu.Name() + " has no item " + *item);
    }
}

void HeadlessBackend::SetClipboardText(std::string_view text) {
    clipboard_ = text;
    Note("clipboard \"" + clipboard_ + "\"");
}

// Every cursor other than the hourglass is noted as "cursor normal", so the transcript does not
// tell them apart.
void HeadlessBackend::SetCursor(Cursor cursor) {
    Note(cursor == Cursor::HourGlass ? "cursor wait" : "cursor normal");
}

void HeadlessBackend::Beep() {
    ++beeps_;
    Note("beep");
}

// The text to print is not kept; a test can check the title, the page range and the number of
// calls.
void HeadlessBackend::Print(std::string_view title, std::string_view, int from_page, int to_page) {
    ++prints_;
    Note("print \"" + std::string(title) + "\" pages " + std::to_string(from_page) + "-" +
         std::to_string(to_page));
}

void HeadlessBackend::Navigate(WebView& view, std::string_view url) {
    Note("navigate " + view.Name() + " " + std::string(url));
}

// Returns true for every target, so a caller never sees a failed open. ShellOpens holds the bare
// target, and the parameters appear only in the transcript line.
std::optional<bool> HeadlessBackend::InterceptShellOpen(std::string_view target,
                                                        std::string_view params) {
    shell_opens_.emplace_back(target);
    Note("shell \"" + std::string(target) + "\"" +
         (params.empty() ? "" : " \"" + std::string(params) + "\""));
    return true;
}

// The whole request is kept for Mails, while the transcript shows only recipient and subject;
// other fields have to be checked through Mails.
std::optional<bool> HeadlessBackend::InterceptMail(const MailRequest& mail) {
    mails_.push_back(mail);
    Note("mail to \"" + mail.recipient + "\" subject \"" + mail.subject + "\"");
    return true;
}

}  // namespace qo::platform::ui
