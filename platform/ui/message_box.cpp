#include "platform/ui/message_box.h"

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

namespace {

int ButtonCount(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OK:
            return 1;
        case MsgButtons::OKCancel:
        case MsgButtons::YesNo:
        case MsgButtons::RetryCancel:
            return 2;
        case MsgButtons::AbortRetryIgnore:
        case MsgButtons::YesNoCancel:
            return 3;
    }
    return 1;
}

MsgResult ButtonResult(MsgButtons buttons, int index) {
    static constexpr MsgResult kOk[] = {MsgResult::OK};
    static constexpr MsgResult kOkCancel[] = {MsgResult::OK, MsgResult::Cancel};
    static constexpr MsgResult kAri[] = {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    static constexpr MsgResult kYnc[] = {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    static constexpr MsgResult kYn[] = {MsgResult::Yes, MsgResult::No};
    static constexpr MsgResult kRc[] = {MsgResult::Retry, MsgResult::Cancel};
    if (index < 0 || index >= ButtonCount(buttons)) index = 0;
    switch (buttons) {
        case MsgButtons::OK:
            return kOk[index];
        case MsgButtons::OKCancel:
            return kOkCancel[index];
        case MsgButtons::AbortRetryIgnore:
            return kAri[index];
        case MsgButtons::YesNoCancel:
            return kYnc[index];
        case MsgButtons::YesNo:
            return kYn[index];
        case MsgButtons::RetryCancel:
            return kRc[index];
    }
    return MsgResult::OK;
}

}  // namespace

MessageBoxRequest MessageBoxRequest::FromFlags(std::string_view text, std::string_view caption,
                                               unsigned flags, const Window* owner) {
    MessageBoxRequest r;
    r.text = text;
    r.caption = caption;
    r.owner = owner;
    switch (flags & 0xF) {
        case kMbOkCancel:
            r.buttons = MsgButtons::OKCancel;
            break;
        case kMbAbortRetryIgnore:
            r.buttons = MsgButtons::AbortRetryIgnore;
            break;
        case kMbYesNoCancel:
            r.buttons = MsgButtons::YesNoCancel;
            break;
        case kMbYesNo:
            r.buttons = MsgButtons::YesNo;
            break;
        case kMbRetryCancel:
            r.buttons = MsgButtons::RetryCancel;
            break;
        default:
            r.buttons = MsgButtons::OK;
            break;
    }
    switch (flags & 0xF0) {
        case kMbIconError:
            r.icon = MsgIcon::Error;
            break;
        case kMbIconQuestion:
            r.icon = MsgIcon::Question;
            break;
        case kMbIconWarning:
            r.icon = MsgIcon::Warning;
            break;
        case kMbIconInformation:
            r.icon = MsgIcon::Information;
            break;
        default:
            r.icon = MsgIcon::None;
            break;
    }
    r.default_button = static_cast<int>((flags & 0xF00) >> 8);
    if (r.default_button >= ButtonCount(r.buttons)) r.default_button = 0;
    return r;
}

bool HasButton(MsgButtons buttons, MsgResult r) {
    switch (buttons) {
        case MsgButtons::OK:
            return r == MsgResult::OK;
        case MsgButtons::OKCancel:
            return r == MsgResult::OK || r == MsgResult::Cancel;
        case MsgButtons::AbortRetryIgnore:
            return r == MsgResult::Abort || r == MsgResult::Retry || r == MsgResult::Ignore;
        case MsgButtons::YesNoCancel:
            return r == MsgResult::Yes || r == MsgResult::No || r == MsgResult::Cancel;
        case MsgButtons::YesNo:
            return r == MsgResult::Yes || r == MsgResult::No;
        case MsgButtons::RetryCancel:
            return r == MsgResult::Retry || r == MsgResult::Cancel;
    }
    return false;
}

MsgResult MessageBoxRequest::DefaultResult() const { return ButtonResult(buttons, default_button); }

MsgResult MessageBox(const MessageBoxRequest& request) {
    return App().Dispatch().Call([&] { return App().GetBackend().ShowMessageBox(request); });
}

MsgResult MessageBox(std::string_view text, std::string_view caption, unsigned flags,
                     const Window* owner) {
    return MessageBox(MessageBoxRequest::FromFlags(text, caption, flags, owner));
}

}  // namespace qo::platform::ui
