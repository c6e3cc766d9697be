#include "lib/orvik_ht_label.h"

#include "lib/shell.h"
#include "platform/text_case.h"
#include "platform/ui/html_page.h"

namespace qo::lib {

namespace ui = platform::ui;

ui::Rect TextBox(ui::Rect Client, int TextHeight, TTextLayout Layout) {
    if (Layout == TTextLayout::tlCenter)
        Client.top += (Client.Height() - TextHeight) / 2;
    else if (Layout == TTextLayout::tlBottom)
        Client.top = Client.bottom - TextHeight;
    return Client;
}

std::vector<std::string> TOrvikHTLabel::Links() const {
    std::vector<std::string> names;
    for (const ui::HtmlLink& link : ui::ParseHtmlPage(caption).links) names.push_back(link.href);
    return names;
}

void TOrvikHTLabel::MouseMove(const std::string& LinkUnderPointer) {
    if (!LinkUnderPointer.empty()) {
        if (!FIsHyperLink) cursor = ui::Cursor::HandPoint;
        FIsHyperLink = true;
        return;
    }
    cursor = ui::Cursor::Default;
    if (FIsHyperLink) ++RepaintCount;
    FIsHyperLink = false;
}

void TOrvikHTLabel::MouseLeave() { FIsHyperLink = false; }

void TOrvikHTLabel::MouseUp(const std::string& LinkUnderPointer) {
    if (LinkUnderPointer.empty()) return;
    // The shell helper opens web and mail addresses only.
    if (LinkUnderPointer.find("://") != std::string::npos ||
        platform::AnsiUpperCase(LinkUnderPointer).find("MAILTO:") != std::string::npos)
        ShellExecuteOpen(LinkUnderPointer);
    if (OnHyperLinkClick) OnHyperLinkClick(*this, LinkUnderPointer);
}

}  // namespace qo::lib
