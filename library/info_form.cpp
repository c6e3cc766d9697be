#include "library/info_form.h"

#include <string>
#include <string_view>

#include "lib/version_info.h"
#include "platform/date_time.h"

namespace qo::library {
namespace {

// Fills each "%s" of the format in turn.
std::string FillFormat(std::string_view format, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%s") == 0 && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

Tform_info::Tform_info()
    : platform::ui::Window("Tform_info"),
      l_Apl(Add<platform::ui::Label>("l_Apl")),
      l_Version(Add<platform::ui::Label>("l_Version")),
      OKButton(Add<platform::ui::Button>("OKButton")) {
    caption = "O programie";
    border_style = platform::ui::BorderStyle::Dialog;
    position = platform::ui::Position::ScreenCenter;
    OKButton.caption = "OK";
    OKButton.default_button = true;
    OKButton.modal_result = platform::ui::ModalResult::OK;
    l_Apl.caption = "%s %s\r\n%s";
    l_Version.caption = "kompilacja: %s data: %s";

    const auto info = lib::GetVersionInfo("");
    l_Apl.caption = FillFormat(
        l_Apl.caption, {info->GetProductName(), info->GetProductVersion(), info->GetComments()});
    l_Version.caption = FillFormat(
        l_Version.caption,
        {info->GetFileVersion(), platform::FormatDateTime("dd-mm-yyyy", info->GetVerFileDate())});
}

void ShowAboutBox() {
    Tform_info form;
    form.ShowModal();
}

}  // namespace qo::library
