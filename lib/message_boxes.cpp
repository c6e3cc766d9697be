#include "lib/message_boxes.h"

#include "platform/ui/app.h"

namespace qo::lib {

namespace ui = platform::ui;

namespace {

ui::MsgResult ShowOwned(std::string_view text, std::string_view caption, unsigned flags) {
    return ui::App().Dispatch().Call(
        [&] { return ui::MessageBox(text, caption, flags, ui::App().ActiveWindow()); });
}

}  // namespace

ui::MsgResult AppMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
    return ShowOwned(text, caption, flags);
}

ui::MsgResult ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
    return ShowOwned(text, caption, flags);
}

void ShowErrorBox(std::string_view text, std::string_view caption) {
    ui::MessageBox(text, caption, ui::kMbOk | ui::kMbIconError, nullptr);
}

}  // namespace qo::lib
