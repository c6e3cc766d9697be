#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// What every command-line tool shares: the exit codes, --help and --version, option parsing
// with errors that name the option, and reading and writing the files a user names, each
// failure with a message of its own.
namespace qo::tools {

enum ExitCode : int {
    kDone = 0,        // the job is done
    kJobFailed = 1,   // the job was tried and failed
    kWrongUsage = 2,  // the command line is wrong
    kFileError = 3,   // a file could not be read or written
};

struct ToolInfo {
    const char* name;
    const char* usage;  // the full --help text, ending with a line break
};

// An option of the command line; one with a value takes the next argument.
struct OptionSpec {
    std::string name;  // "--data"
    bool takesValue;
};

struct ParsedArgs {
    std::map<std::string, std::string> options;  // a flag maps to ""
    std::vector<std::string> positional;
    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Value(const std::string& name) const;
};

// Handles --help and --version anywhere on the line: prints and sets `exitCode` to 0.
bool StandardOption(const ToolInfo& tool, int argc, char** argv, int& exitCode);

// Parses argv[first..]; "--" ends the options. On a wrong line prints the error and returns
// false with `exitCode` kWrongUsage.
bool ParseArgs(const ToolInfo& tool, int argc, char** argv, int first,
               const std::vector<OptionSpec>& specs, ParsedArgs& args, int& exitCode);

// Prints "NAME: message" on standard error and returns `code`.
int Fail(const ToolInfo& tool, const std::string& message, int code);
// A wrong command line: the message and a hint to --help; returns kWrongUsage.
int UsageError(const ToolInfo& tool, const std::string& message);

// Reads a file the user named ("-": standard input), or prints why not (missing, a folder,
// unreadable, empty unless `allowEmpty`); false means exit with kFileError.
bool ReadUserFile(const ToolInfo& tool, const std::string& path, std::string& bytes,
                  bool allowEmpty = false);
// Writes a whole file, or prints why not; false means exit with kFileError.
bool WriteUserFile(const ToolInfo& tool, const std::string& path, std::string_view bytes);

}  // namespace qo::tools
