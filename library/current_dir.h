#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace qo::library {

inline void SetCurrentDir(const std::string& folder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
}

// Remembers the process's current directory and sets it back when it goes.
class CurrentDirGuard {
public:
    CurrentDirGuard() {
        std::error_code ec;
        saved_ = std::filesystem::current_path(ec);
    }
    ~CurrentDirGuard() {
        if (saved_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    CurrentDirGuard(const CurrentDirGuard&) = delete;
    CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

private:
    std::filesystem::path saved_;
};

}  // namespace qo::library
