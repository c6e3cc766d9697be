#include "platform/ui/standard_dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/codepage.h"
#include "platform/ui/control.h"

namespace qo::platform::ui {

namespace {

struct Answer {
    ModalResult result;
    const char* name;
    const char* caption;
};

std::vector<Answer> Answers(MsgButtons buttons) {
    const Answer ok{ModalResult::OK, "OK", "OK"};
    const Answer cancel{ModalResult::Cancel, "Cancel", "Anuluj"};
    const Answer yes{ModalResult::Yes, "Yes", "&Tak"};
    const Answer no{ModalResult::No, "No", "&Nie"};
    const Answer abort{ModalResult::Abort, "Abort", "&Przerwij"};
    const Answer retry{ModalResult::Retry, "Retry", "&Ponów"};
    const Answer ignore{ModalResult::Ignore, "Ignore", "&Ignoruj"};
    switch (buttons) {
        case MsgButtons::OK:
            return {ok};
        case MsgButtons::OKCancel:
            return {ok, cancel};
        case MsgButtons::AbortRetryIgnore:
            return {abort, retry, ignore};
        case MsgButtons::YesNoCancel:
            return {yes, no, cancel};
        case MsgButtons::YesNo:
            return {yes, no};
        case MsgButtons::RetryCancel:
            return {retry, cancel};
    }
    return {ok};
}

// Characters of the longest line and the number of lines of a text.
std::pair<int, int> TextExtent(std::string_view text) {
    int longest = 0;
    int lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        int chars = 0;
        for (std::size_t pos = 0; pos < line.size();) {
            NextUtf8CodePoint(line, pos);
            ++chars;
        }
        longest = std::max(longest, chars);
        ++lines;
        start = end + 1;
    }
    return {longest, lines};
}

const char* IconText(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Error:
            return "\u26D4";
        case MsgIcon::Warning:
            return "\u26A0";
        case MsgIcon::Question:
            return "?";
        case MsgIcon::Information:
            return "\u2139";
        case MsgIcon::None:
            break;
    }
    return "";
}

void Put(Control& c, int left, int top, int width, int height) {
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
}

constexpr int kButtonWidth = 90;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 640;

}  // namespace

std::unique_ptr<Window> MakeMessageForm(const MessageBoxRequest& request) {
    auto form = std::make_unique<Window>("TMessageForm");
    form->caption = request.caption;
    form->border_style = BorderStyle::Dialog;
    form->position = Position::OwnerFormCenter;
    form->owner = const_cast<Window*>(request.owner);
    const auto [chars, lines] = TextExtent(request.text);
    const int icon_width = request.icon == MsgIcon::None ? 0 : 44;
    // Long lines wrap: the text is at most kMaxTextWidth wide and grows in height instead.
    const int text_width = std::clamp(chars * 7 + 8, 120, kMaxTextWidth);
    const int wrapped = lines + (chars * 7 + 8) / kMaxTextWidth;
    const int text_height = std::max(wrapped * 17 + 4, 34);
    const std::vector<Answer> answers = Answers(request.buttons);
    const int buttons_width =
        static_cast<int>(answers.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    form->client_width = std::max(icon_width + text_width, buttons_width) + 32;
    form->client_height = text_height + 25 + 48;
    if (request.icon != MsgIcon::None) {
        Label& icon = form->Add<Label>("Image");
        icon.caption = IconText(request.icon);
        icon.font_size = 26;
        Put(icon, 16, 12, 36, 36);
    }
    Label& message = form->Add<Label>("Message");
    message.caption = request.text;
    Put(message, 16 + icon_width, 16, text_width, text_height);
    int x = (form->client_width - buttons_width) / 2;
    const int default_index =
        std::clamp(request.default_button, 0, static_cast<int>(answers.size()) - 1);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        Button& b = form->Add<Button>(answers[i].name);
        b.caption = answers[i].caption;
        b.modal_result = answers[i].result;
        b.default_button = static_cast<int>(i) == default_index;
        b.cancel_button = answers[i].result == ModalResult::Cancel;
        Put(b, x, form->client_height - 25 - 14, kButtonWidth, 25);
        x += kButtonWidth + kButtonGap;
    }
    return form;
}

MsgResult MessageFormAnswer(const MessageBoxRequest& request, ModalResult result) {
    for (const Answer& a : Answers(request.buttons))
        if (a.result == result) return result;
    return request.DefaultResult();
}

std::unique_ptr<Window> MakeInputQueryForm(std::string_view caption, std::string_view prompt,
                                           std::string_view value, bool masked) {
    auto form = std::make_unique<Window>("TInputQueryForm");
    form->caption = caption;
    form->border_style = BorderStyle::Dialog;
    form->position = Position::ScreenCenter;
    const int width = std::clamp(TextExtent(prompt).first * 7 + 16, 240, kMaxTextWidth);
    form->client_width = width + 32;
    form->client_height = 112;
    Label& label = form->Add<Label>("Prompt");
    label.caption = prompt;
    Put(label, 16, 12, width, 17);
    Edit& edit = form->Add<Edit>("Value");
    edit.masked = masked;
    edit.SetTextSilently(value);
    edit.SelectAll();
    Put(edit, 16, 34, width, 23);
    const std::pair<const char*, const char*> buttons[] = {{"OK", "OK"}, {"Cancel", "Anuluj"}};
    int x = form->client_width - 2 * (kButtonWidth + kButtonGap) - 8;
    for (const auto& [name, text] : buttons) {
        Button& b = form->Add<Button>(name);
        b.caption = text;
        const bool ok = std::string_view(name) == "OK";
        b.modal_result = ok ? ModalResult::OK : ModalResult::Cancel;
        b.default_button = ok;
        b.cancel_button = !ok;
        Put(b, x, 72, kButtonWidth, 25);
        x += kButtonWidth + kButtonGap;
    }
    return form;
}

std::unique_ptr<Window> MakeFindForm(FindDialog& dialog) {
    auto form = std::make_unique<Window>("TFindDialogForm");
    form->caption = "Znajdź";
    form->border_style = BorderStyle::Dialog;
    form->owner = const_cast<Window*>(dialog.owner);
    form->client_width = 380;
    form->client_height = 96;
    Label& label = form->Add<Label>("FindLabel");
    label.caption = "&Znajdź:";
    label.focus_control = "FindText";
    Put(label, 12, 16, 60, 17);
    Edit& text = form->Add<Edit>("FindText");
    text.SetTextSilently(dialog.find_text);
    Put(text, 76, 12, 190, 23);
    CheckBox& match = form->Add<CheckBox>("MatchCase");
    match.caption = "&Uwzględniaj wielkość liter";
    match.SetChecked(dialog.match_case);
    match.visible = !dialog.hide_match_case;
    Put(match, 12, 52, 250, 21);
    Button& next = form->Add<Button>("FindNext");
    next.caption = "Znajdź &następny";
    next.default_button = true;
    Put(next, 276, 10, 96, 25);
    Window* self = form.get();
    next.on_click = [&dialog, &text, &match](Button&) {
        dialog.find_text = text.Text();
        dialog.match_case = match.Checked();
        if (dialog.on_find) dialog.on_find(dialog);
    };
    Button& cancel = form->Add<Button>("Cancel");
    cancel.caption = "Anuluj";
    cancel.cancel_button = true;
    Put(cancel, 276, 44, 96, 25);
    cancel.on_click = [&dialog, self](Button&) {
        dialog.CloseDialog();
        self->Hide();
    };
    return form;
}

}  // namespace qo::platform::ui
