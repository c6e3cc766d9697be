#include "platform/ui/web_view.h"

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

void WebView::Navigate(std::string_view url) {
    url_ = url;
    App().GetBackend().Navigate(*this, url_);
}

void WebView::DocumentComplete() {
    if (on_document_complete) on_document_complete(*this);
}

}  // namespace qo::platform::ui
