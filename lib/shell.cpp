#include "lib/shell.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "lib/wait_cursor.h"
#include "platform/process_spawn.h"
#include "platform/text_case.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"

namespace qo::lib {

namespace {

namespace fs = std::filesystem;

bool HasScheme(std::string_view target, std::string_view scheme) {
    return target.size() >= scheme.size() &&
           platform::SameText(target.substr(0, scheme.size()), scheme);
}

// A backend that takes shell calls over (a test's) answers for the desktop.
bool Open(const std::string& program, const std::string& target, std::string_view parameters) {
    if (const auto answer = platform::ui::App().GetBackend().InterceptShellOpen(target, parameters))
        return *answer;
    return platform::GetSpawner()(program, std::vector<std::string>{target});
}

// An existing folder or a regular file no one may execute; desktop launchers are programs too.
bool IsOpenablePath(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
    return !platform::SameText(path.extension().string(), ".desktop");
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
}

// The address list keeps "@" and "," readable; everything that could start a query is encoded.
std::string EscapeRecipient(std::string_view recipient) {
    std::string out;
    for (const char ch : recipient) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || c == '@' || c == ',')
            out.push_back(ch);
        else
            AppendEncoded(out, c);
    }
    return out;
}

}  // namespace

bool ShellOpen(std::string_view fileOrUrl, std::string_view parameters) {
    if (fileOrUrl.empty()) return false;
    const WaitCursorScope waitCursor;
    const std::string target(fileOrUrl);
    if (HasScheme(target, "mailto:")) return Open("xdg-email", target, parameters);
    if (HasScheme(target, "http://") || HasScheme(target, "https://"))
        return Open("xdg-open", target, parameters);
    std::error_code ec;
    // Absolute, so that the handler never takes the name for an option.
    const fs::path path = fs::absolute(fs::path(target), ec);
    if (ec || !IsOpenablePath(path)) return false;
    return Open("xdg-open", path.string(), parameters);
}

bool ShellExecuteOpen(std::string_view fileOrUrl, std::string_view parameters) {
    return ShellOpen(fileOrUrl, parameters);
}

std::string EscapeMailText(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') continue;
        if (IsUnreserved(c))
            out.push_back(ch);
        else
            AppendEncoded(out, c);
    }
    return out;
}

std::string MakeMailToLink(std::string_view recipient, std::string_view subject,
                           std::string_view body, std::string_view attachment) {
    std::string link = "mailto:" + EscapeRecipient(recipient);
    char separator = '?';
    const auto addField = [&](std::string_view name, std::string_view value) {
        if (value.empty()) return;
        link.push_back(separator);
        link += name;
        link += EscapeMailText(value);
        separator = '&';
    };
    addField("subject=", subject);
    addField("body=", body);
    addField("Attach=", attachment);
    return link;
}

bool OpenMailTo(std::string_view recipient, std::string_view subject, std::string_view body,
                std::string_view attachment) {
    return ShellExecuteOpen(MakeMailToLink(recipient, subject, body, attachment));
}

bool ShowFileInExplorer(std::string_view fileName) {
    if (fileName.empty()) return false;
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(std::string(fileName)), ec).parent_path();
    if (ec || !fs::is_directory(folder, ec)) return false;
    return Open("xdg-open", folder.string(), {});
}

}  // namespace qo::lib
