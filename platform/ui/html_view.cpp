#include "platform/ui/html_view.h"

#include <algorithm>
#include <cctype>

#include "platform/text_case.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

namespace {

constexpr int kLinesPerPage = 60;

}  // namespace

bool IsRemoteAddress(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const auto slash = url.find_first_of("/\\");
    if (slash != std::string_view::npos && slash < colon) return false;
    // "C:" style drive letters are local; every other scheme is not ours to load.
    return !(colon == 1 && std::isalpha(static_cast<unsigned char>(url[0])));
}

void HtmlView::Show(std::string html, std::string name) {
    if (on_processing) on_processing(*this, true);
    html_ = std::move(html);
    page_ = ParseHtmlPage(html_);
    current_file_ = std::move(name);
    ++load_count_;
    sel_start_ = 0;
    sel_length_ = 0;
    scrolled_to_end_ = false;
    if (on_processing) on_processing(*this, false);
}

void HtmlView::LoadFromString(std::string_view html, std::string_view name) {
    Show(std::string(html), std::string(name));
}

bool HtmlView::LoadUrl(std::string_view src) {
    if (IsRemoteAddress(src) || !on_stream_request) return false;
    const std::string name(src);
    std::optional<std::string> html = on_stream_request(*this, name);
    if (!html) return false;
    Show(std::move(*html), name);
    PushHistory(name);
    return true;
}

void HtmlView::Reload() { Show(html_, current_file_); }

void HtmlView::Clear() { Show(std::string(), std::string()); }

void HtmlView::PushHistory(const std::string& name) {
    if (history_max <= 0) return;
    history_.resize(static_cast<std::size_t>(history_index_ + 1));
    history_.push_back(name);
    if (static_cast<int>(history_.size()) > history_max) history_.erase(history_.begin());
    history_index_ = static_cast<int>(history_.size()) - 1;
    if (on_history_change) on_history_change(*this);
}

void HtmlView::GoBack() {
    if (!CanGoBack() || !on_stream_request) return;
    --history_index_;
    if (auto html = on_stream_request(*this, history_[history_index_]))
        Show(std::move(*html), history_[history_index_]);
    if (on_history_change) on_history_change(*this);
}

void HtmlView::GoForward() {
    if (!CanGoForward() || !on_stream_request) return;
    ++history_index_;
    if (auto html = on_stream_request(*this, history_[history_index_]))
        Show(std::move(*html), history_[history_index_]);
    if (on_history_change) on_history_change(*this);
}

std::string HtmlView::SelText() const {
    return page_.text.substr(static_cast<std::size_t>(sel_start_),
                             static_cast<std::size_t>(sel_length_));
}

void HtmlView::SelectAll() {
    if (no_selection) return;
    sel_start_ = 0;
    sel_length_ = static_cast<int>(page_.text.size());
}

void HtmlView::Select(int start, int length) {
    if (no_selection) return;
    const int size = static_cast<int>(page_.text.size());
    sel_start_ = std::clamp(start, 0, size);
    sel_length_ = std::clamp(length, 0, size - sel_start_);
}

void HtmlView::ClearSelection() { sel_length_ = 0; }

void HtmlView::CopyToClipboard() { App().GetBackend().SetClipboardText(SelText()); }

bool HtmlView::Find(std::string_view text, bool match_case) {
    if (text.empty()) return false;
    const std::string hay = match_case ? page_.text : AnsiUpperCase(page_.text);
    const std::string needle = match_case ? std::string(text) : AnsiUpperCase(text);
    const auto from = static_cast<std::size_t>(sel_start_ + sel_length_);
    const auto pos = hay.find(needle, from);
    if (pos == std::string::npos) return false;
    sel_start_ = static_cast<int>(pos);
    sel_length_ = static_cast<int>(needle.size());
    return true;
}

void HtmlView::ClickLink(std::string_view url, std::string_view target) {
    bool handled = false;
    const std::string u(url);
    const std::string t(target);
    if (on_hot_spot_click) on_hot_spot_click(*this, u, t, handled);
    if (!handled) LoadUrl(u);
}

int HtmlView::PrinterPageCount() const {
    const auto lines = std::count(page_.text.begin(), page_.text.end(), '\n') + 1;
    return static_cast<int>((lines + kLinesPerPage - 1) / kLinesPerPage);
}

void HtmlView::Print(int from_page, int to_page) {
    App().GetBackend().Print(page_.title, page_.text, from_page, to_page);
}

}  // namespace qo::platform::ui
