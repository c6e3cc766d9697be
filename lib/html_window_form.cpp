/*
 * Keeps a single help window for the process, made on the first request and reused afterwards with
 * another bank and section.
 */
#include "lib/html_window_form.h"

#include <memory>

namespace qo::lib {

namespace ui = platform::ui;

namespace {

std::unique_ptr<TForm_HTMLWindow>& HelpWindow() {
    static std::unique_ptr<TForm_HTMLWindow> window;
    return window;
}

}  // namespace

TForm_HTMLWindow::TForm_HTMLWindow()
    : Window("TForm_HTMLWindow"),
      TopPanel(Add<ui::Panel>("TopPanel")),
      HTMLView(Add<THtmlLabel>("HTMLView")) {
    name = "Form_HTMLWindow";
    caption = "Pomoc ...";
    border_style = ui::BorderStyle::SizeToolWin;
    client_width = 547;
    client_height = 413;
    position = ui::Position::DefaultPosOnly;
    TopPanel.align = ui::Align::Top;
    TopPanel.height = 25;
    TopPanel.visible = false;
    HTMLView.align = ui::Align::Client;
    HTMLView.default_background = ui::kClWhite;
    HTMLView.pre_font_name = "Courier New";
    HTMLView.font_color = ui::kClBlack;
    HTMLView.ScrollBars = true;
    // The view's own history is off; THtmlLabel keeps one of section names.
    HTMLView.history_max = 0;
}

void ShowHTMLHelpWindow(const void*, THTMLBank* Bank, const std::string& Name) {
    auto& window = HelpWindow();
    if (window)
        window->BringToFront();
    else
        window = std::make_unique<TForm_HTMLWindow>();
    // Emptied first, so that changing the bank does not look up the old name in it, and asking for
    // the same section again still loads it.
    window->HTMLView.SetSectionName("");
    window->HTMLView.SetHTMLBank(Bank);
    window->HTMLView.SetSectionName(Name);
    window->Show();
}

// Null until the first request and after FreeHTMLHelpWindow; the window stays owned here.
TForm_HTMLWindow* HTMLHelpWindow() { return HelpWindow().get(); }

void FreeHTMLHelpWindow() { HelpWindow().reset(); }

}  // namespace qo::lib
