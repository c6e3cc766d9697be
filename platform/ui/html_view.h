#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/html_page.h"

namespace qo::platform::ui {

// A view of an HTML page. It keeps the page's text and its page model; it never runs a script
// and never loads remote content: a page comes as a string or through `on_stream_request`, and
// a link only raises `on_hot_spot_click` (the window decides what opening it means).
class HtmlView : public Control {
public:
    using Control::Control;

    // Shows an HTML text.
    void LoadFromString(std::string_view html, std::string_view name = "");
    // Shows the page named `src` as `on_stream_request` answers it; false when nothing answers
    // or the name is a remote address.
    bool LoadUrl(std::string_view src);
    // Reloads the current text (after a zoom).
    void Reload();
    void Clear();

    const std::string& Html() const { return html_; }
    const HtmlPage& Page() const { return page_; }
    const std::string& DocumentTitle() const { return page_.title; }
    const std::string& CurrentFile() const { return current_file_; }
    // How many times a page was loaded into the view.
    int LoadCount() const { return load_count_; }

    // Selection over the page's text, in bytes.
    std::string SelText() const;
    int SelLength() const { return sel_length_; }
    void SelectAll();
    void Select(int start, int length);
    void ClearSelection();
    // Puts the selected text on the clipboard.
    void CopyToClipboard();
    // Searches the text after the selection; a match becomes the selection.
    bool Find(std::string_view text, bool match_case);

    // A person clicking a link: `on_hot_spot_click` decides; an unhandled link to a local
    // page loads it through the stream request (and goes into the history).
    void ClickLink(std::string_view url, std::string_view target = "");

    bool CanGoBack() const { return history_index_ > 0; }
    bool CanGoForward() const { return history_index_ + 1 < static_cast<int>(history_.size()); }
    void GoBack();
    void GoForward();

    void ScrollToEnd() { scrolled_to_end_ = true; }
    bool ScrolledToEnd() const { return scrolled_to_end_; }

    // Pages a printout of the text takes (60 lines a page).
    int PrinterPageCount() const;
    void Print(int from_page, int to_page);

    int default_font_size = 10;
    std::string default_font_name;
    std::string pre_font_name;
    Color default_background = kClWhite;
    int history_max = 0;  // 0: no history
    bool no_selection = false;

    std::function<std::optional<std::string>(HtmlView&, const std::string& src)> on_stream_request;
    std::function<void(HtmlView&, const std::string& url, const std::string& target, bool& handled)>
        on_hot_spot_click;
    std::function<void(HtmlView&)> on_history_change;
    // Processing of a page: true when it starts, false when it has ended.
    std::function<void(HtmlView&, bool started)> on_processing;

private:
    void Show(std::string html, std::string name);
    void PushHistory(const std::string& name);

    std::string html_;
    HtmlPage page_;
    std::string current_file_;
    int load_count_ = 0;
    int sel_start_ = 0;
    int sel_length_ = 0;
    bool scrolled_to_end_ = false;
    std::vector<std::string> history_;
    int history_index_ = -1;
};

// True for an address the view must never load itself (anything with a scheme other than a
// local file's).
bool IsRemoteAddress(std::string_view url);

}  // namespace qo::platform::ui
