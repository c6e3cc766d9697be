#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/control.h"

namespace qo::platform::ui {

// The system's web page control: the backend navigates; it reports a completed document.
class WebView : public Control {
public:
    using Control::Control;
    void Navigate(std::string_view url);
    const std::string& LocationUrl() const { return url_; }
    // Called by the backend when the page has loaded.
    void DocumentComplete();

    bool offline = false;
    bool address_bar = true;
    bool status_bar = true;
    std::function<void(WebView&)> on_document_complete;

private:
    std::string url_;
};

}  // namespace qo::platform::ui
