#include "platform/ui/dialogs.h"

#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::platform::ui {

bool FileDialog::Execute() { return App().GetBackend().RunFileDialog(*this); }

bool PrintDialog::Execute() { return App().GetBackend().RunPrintDialog(*this); }

void FindDialog::Execute() {
    showing = true;
    App().GetBackend().RunFindDialog(*this);
}

std::string InputBox(std::string_view caption, std::string_view prompt,
                     std::string_view default_value) {
    std::string value(default_value);
    if (!InputQuery(caption, prompt, value)) return std::string(default_value);
    return value;
}

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    return App().GetBackend().RunInputQuery(caption, prompt, value);
}

bool SecretQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    return App().GetBackend().RunSecretQuery(caption, prompt, value);
}

std::optional<std::string> BrowseForFolder(std::string_view title, std::string_view start_dir) {
    return App().GetBackend().RunFolderBrowser(title, start_dir);
}

}  // namespace qo::platform::ui
