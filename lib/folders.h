#pragma once

#include <string>
#include <string_view>

namespace qo::lib {

// Folders of the program and the user, each with a trailing "/".

// The folder of the host program's executable; cached.
std::string GetAppDir();
std::string GetApplicationDir();

// The user's private temporary folder: "OrvikSD-<uid>" under $TMPDIR (or /tmp), mode 0700 and
// owned by the user; when that name is taken by someone else, a fresh private folder beside it.
// Cached while the folder exists.
std::string GetTempDir();

// The user's application-data folder: $XDG_CONFIG_HOME, else $HOME/.config, else $APPDATA, else
// the program's folder; cached.
std::string GetAppDataDir();
// The machine-wide application-data folder: "/etc/" (where machine-wide settings live); cached.
std::string GetCommonAppDataDir();

// The value of the environment variable named `name` in upper case; `defaultFolder` when it is
// unset or empty.
std::string ExpandEnvFolder(std::string_view name, std::string_view defaultFolder);

// Appends "/" unless the path is empty or already ends with one.
std::string AddPathDelimiter(std::string_view path);
std::string IncludePathDelimiter(std::string_view path);

// Every character a file name may not hold on Windows (control characters, '"', '*', '/', ':',
// '<', '>', '?', '\\', '|') becomes '_', so names stay portable between both systems.
std::string ReplaceInvalidFileNameChars(std::string_view text);

}  // namespace qo::lib
