#include "lib/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/module_paths.h"
#include "platform/text_case.h"

namespace qo::lib {

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = ::secure_getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A folder only we can enter: ours, not a link, no access for group or others.
bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::string MakePrivateTempDir() {
    std::string base = Env("TMPDIR");
    std::error_code ec;
    if (base.empty() || !fs::path(base).is_absolute() || !fs::is_directory(base, ec)) base = "/tmp";
    const std::string named = AddPathDelimiter(base) + "OrvikSD-" + std::to_string(::getuid());
    ::mkdir(named.c_str(), 0700);
    if (IsPrivateFolder(named)) return AddPathDelimiter(named);
    std::string pattern = named + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) return AddPathDelimiter(pattern);
    return AddPathDelimiter(base);
}

}  // namespace

std::string GetAppDir() {
    static const std::string dir =
        AddPathDelimiter(platform::HostExecutablePath().parent_path().string());
    return dir;
}

std::string GetApplicationDir() { return GetAppDir(); }

std::string GetTempDir() {
    static std::string dir;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) dir = MakePrivateTempDir();
    return dir;
}

std::string GetAppDataDir() {
    static const std::string dir = [] {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty() || !fs::path(config).is_absolute()) {
            const std::string home = Env("HOME");
            config = home.empty() ? std::string() : AddPathDelimiter(home) + ".config";
        }
        if (config.empty()) config = Env("APPDATA");
        return config.empty() ? GetAppDir() : AddPathDelimiter(config);
    }();
    return dir;
}

std::string GetCommonAppDataDir() { return "/etc/"; }

std::string ExpandEnvFolder(std::string_view name, std::string_view defaultFolder) {
    const std::string value = Env(platform::UpperCase(name).c_str());
    return AddPathDelimiter(value.empty() ? defaultFolder : value);
}

std::string AddPathDelimiter(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    return out;
}

std::string IncludePathDelimiter(std::string_view path) { return AddPathDelimiter(path); }

std::string ReplaceInvalidFileNameChars(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

}  // namespace qo::lib
