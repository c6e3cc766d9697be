/*
 * Keeps the preview's files on disk in step by comparing modification times, and reads built-in
 * stylesheets from the resources.
 */
#include "formmodel/preview/preview_files.h"

#include <filesystem>
#include <sstream>

#include "lib/resource_man.h"

namespace qo::formmodel {

namespace {
namespace fs = std::filesystem;
constexpr auto kNaming = lib::TResourceNaming::EveryDotAndDash;
}  // namespace

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// A time that cannot be read counts as different, so a missing file never matches.
bool SameFileTime(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const auto ta = fs::last_write_time(a, ea);
    const auto tb = fs::last_write_time(b, eb);
    return !ea && !eb && ta == tb;
}

// The source's time has to travel with the copy: a fresh time would make the copy look different
// from its source in every later SameFileTime check.
bool CopyKeepingTime(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    return true;
}

// A buffered copy whose time differs is kept and the given file ignored; an empty or missing given
// path leaves the buffer as it is.
void TakeGivenFile(const std::string& given, const std::string& buffered) {
    if (!FileExists(given)) return;
    if (FileExists(buffered) && !SameFileTime(given, buffered)) return;
    CopyKeepingTime(given, buffered);
}

bool StylesheetResourceExists(const std::string& fileName) {
    return lib::RCDataExists(fileName, nullptr, kNaming);
}

std::string StylesheetResource(const std::string& fileName) {
    if (!StylesheetResourceExists(fileName)) return {};
    std::ostringstream text;
    try {
        lib::LoadResourceToStream(fileName, text, nullptr, kNaming);
    } catch (...) {
        return {};  // a damaged resource reads as none; the transformation reports it
    }
    return text.str();
}

}  // namespace qo::formmodel
