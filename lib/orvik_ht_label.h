#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/types.h"

namespace qo::lib {

enum class TTextLayout { tlTop, tlCenter, tlBottom };

// The rectangle the label's text is drawn in: the client rectangle, its top moved for the
// vertical layout as an ordinary label moves it.
platform::ui::Rect TextBox(platform::ui::Rect Client, int TextHeight, TTextLayout Layout);

// A label whose caption is simple HTML-like text with links. Web and mail links are opened by
// the shell; every link click is reported to the owner.
class TOrvikHTLabel : public platform::ui::Label {
public:
    using Label::Label;

    // The names of the caption's links, in order.
    std::vector<std::string> Links() const;
    // The pointer moved over the link of that name (empty: over no link).
    void MouseMove(const std::string& LinkUnderPointer);
    void MouseLeave();
    // A mouse button released over the link of that name (empty: over no link).
    void MouseUp(const std::string& LinkUnderPointer);

    bool FIsHyperLink = false;
    platform::ui::Cursor cursor = platform::ui::Cursor::Default;
    TTextLayout Layout = TTextLayout::tlTop;
    int RepaintCount = 0;
    std::function<void(TOrvikHTLabel&, const std::string& LinkName)> OnHyperLinkClick;
};

}  // namespace qo::lib
