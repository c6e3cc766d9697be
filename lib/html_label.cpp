/*
 * Shows one section of a text bank and follows links between sections. A new section name first
 * saves the old name and position in the history, then fetches the text from the bank; a change in
 * the bank fetches it again through the registered callback.
 */
#include "lib/html_label.h"

#include "lib/html_window_form.h"
#include "platform/text_case.h"

namespace qo::lib {

namespace ui = platform::ui;

THtmlLabel::THtmlLabel(ui::Window& window, std::string name, ui::Control* parent)
    : HtmlView(window, std::move(name), parent) {
    default_font_name = "Arial";
    default_font_size = 12;
    no_selection = true;
    on_hot_spot_click = [this](ui::HtmlView&, const std::string& url, const std::string&,
                               bool& handled) { LinkClick(url, handled); };
    // Nothing is loaded by name: every page of the label is its own text.
    on_stream_request = [](ui::HtmlView&, const std::string&) {
        return std::optional<std::string>();
    };
}

// Unregisters the callback, which holds this pointer and must not outlive the label.
THtmlLabel::~THtmlLabel() { SetHTMLBank(nullptr); }

void THtmlLabel::SetCaption(const std::string& Value) {
    FCaption = Value;
    LoadFromString(Value);
}

void THtmlLabel::SetSectionName(const std::string& Value) {
    if (Value == FSectionName) return;
    AddToHistory(FSectionName);
    FSectionName = Value;
    UpdateCaption();
}

void THtmlLabel::SetHTMLBank(THTMLBank* Value) {
    if (Value == FHTMLBank) return;
    if (FHTMLBank) FHTMLBank->RemoveChangeEvent(this);
    FHTMLBank = Value;
    if (FHTMLBank)
        FHTMLBank->AddChangeEvent(
            {this, [this](THTMLBank&) { UpdateCaption(); }, [this] { FHTMLBank = nullptr; }});
    UpdateCaption();
}

void THtmlLabel::UpdateCaption() {
    // With no bank or an empty name the old text stays on view.
    if (!FHTMLBank || FSectionName.empty()) return;
    const std::string text = FHTMLBank->GetSection(FSectionName);
    SetCaption(text.empty() ? std::string(kNoText) : text);
}

void THtmlLabel::AddToHistory(const std::string& ASectionName) {
    // Going back leaves entries beyond the index; they are dropped here. With A and B stored and
    // the index back at 0, leaving B drops the old B and stores it anew.
    if (ASectionName.empty()) return;
    while (static_cast<int>(HistoryList.size()) - 1 > FHistoryListIndex) HistoryList.pop_back();
    HistoryList.push_back({ASectionName, THistoryRec{VertPos}});
    FHistoryListIndex = static_cast<int>(HistoryList.size()) - 1;
}

void THtmlLabel::GoBack() {
    if (FHistoryListIndex <= -1) return;
    const auto& [name, rec] = HistoryList[static_cast<std::size_t>(FHistoryListIndex)];
    // Set directly, because SetSectionName would add to the history.
    FSectionName = name;
    if (FHTMLBank) SetCaption(FHTMLBank->GetSection(name));
    VertPos = rec.VertPos;
    --FHistoryListIndex;
}

void THtmlLabel::LinkClick(const std::string& URL, bool& Handled) {
    // Section names arrive in lower case: "#:Intro" asks for "intro".
    const std::string url = platform::AnsiLowerCase(URL);
    if (url.rfind("#:", 0) == 0) {
        SetSectionName(url.substr(2));
    } else if (url.rfind("help:", 0) == 0) {
        ShowHTMLHelpWindow(this, FHTMLBank, url.substr(5));
    } else if (url == "back") {
        GoBack();
    } else {
        return;
    }
    Handled = true;
}

}  // namespace qo::lib
