#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qo::platform::ui {

class Window;

enum class FileDialogKind { Open, Save };

// The open and save dialogs. Execute returns true when confirmed; `file_name` then holds the
// chosen file.
struct FileDialog {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string filter;  // "Description|pattern|Description|pattern"
    int filter_index = 1;
    std::string default_ext;
    std::string initial_dir;
    std::string file_name;
    bool overwrite_prompt = false;
    bool path_must_exist = false;
    bool file_must_exist = false;
    const Window* owner = nullptr;

    bool Execute();
};

enum class PrintRange { All, Selection, PageNums };

struct PrintDialog {
    int min_page = 0;
    int max_page = 0;
    int from_page = 0;
    int to_page = 0;
    bool allow_page_numbers = false;
    PrintRange print_range = PrintRange::All;
    const Window* owner = nullptr;

    bool Execute();
};

// The modeless find dialog: each find request of the person runs `on_find`.
struct FindDialog {
    std::string find_text;
    bool match_case = false;
    bool whole_word = false;
    bool down = true;
    bool hide_whole_word = false;
    bool hide_up_down = false;
    bool hide_match_case = false;
    const Window* owner = nullptr;
    std::function<void(FindDialog&)> on_find;

    void Execute();
    void CloseDialog() { showing = false; }
    bool showing = false;
};

// The framework's input box: the typed text, or `default_value` when cancelled.
std::string InputBox(std::string_view caption, std::string_view prompt,
                     std::string_view default_value);
// The same that tells whether it was confirmed; `value` is the default and the answer.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);
// A masked input box for a passphrase or PIN; false when cancelled.
bool SecretQuery(std::string_view caption, std::string_view prompt, std::string& value);
// The system's folder browser: the chosen folder, or none when cancelled.
std::optional<std::string> BrowseForFolder(std::string_view title, std::string_view start_dir);

}  // namespace qo::platform::ui
