/*
 * Reads a tool's command line and the files named on it, and turns failures into a message on
 * standard error and an exit code. StandardOption has to run before ParseArgs, which rejects
 * --help and --version as unknown unless the tool lists them. Reading goes through ReadInput,
 * which only classifies the result, and ReadMessage, which words it. Nothing here ends the
 * process: the caller gets a code or false and returns from main itself.
 */
#include "tools/cli/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace qo::tools {

namespace {

// "NAME (QendroOrvikLib) VERSION".
std::string VersionLine(const ToolInfo& tool) {
    return std::string(tool.name) + " (QendroOrvikLib) " QO_PROJECT_VERSION;
}

enum class ReadOutcome { Read, Missing, Folder, Unreadable, Empty };

// Reads a whole file; "-" reads standard input.
ReadOutcome ReadInput(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = STDIN_FILENO;
    if (path != "-") {
        struct stat st {};
        // ENOTDIR means that a part of the path before the last is a file, as in "forms.ini/x".
        // For the user that is a missing file too.
        if (::stat(path.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing
                                                       : ReadOutcome::Unreadable;
        // Must come before open, which succeeds on a folder for reading. Only read would then
        // fail, and the message would blame access rights.
        if (S_ISDIR(st.st_mode)) return ReadOutcome::Folder;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return ReadOutcome::Unreadable;
    }
    char buffer[65536];
    ssize_t got = 0;
    // read may return less than a full buffer, so only 0 means the end. An interrupted call is
    // repeated; another error leaves got at -1 for the check after the loop.
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    if (fd != STDIN_FILENO) ::close(fd);
    if (got < 0) return ReadOutcome::Unreadable;
    return bytes.empty() ? ReadOutcome::Empty : ReadOutcome::Read;
}

std::string ReadMessage(ReadOutcome outcome, const std::string& path) {
    const std::string name = path == "-" ? std::string("standardowe wejście") : "„" + path + "”";
    switch (outcome) {
        case ReadOutcome::Missing:
            return "nie ma pliku " + name + ". Sprawdź nazwę i ścieżkę.";
        case ReadOutcome::Folder:
            return name + " to folder, a potrzebny jest plik. Podaj ścieżkę do pliku.";
        case ReadOutcome::Unreadable:
            return "nie można odczytać pliku " + name + ". Sprawdź prawa dostępu do niego.";
        case ReadOutcome::Empty:
            return (path == "-" ? std::string("standardowe wejście jest puste")
                                : "plik " + name + " jest pusty") +
                   ". Podaj plik z danymi.";
        case ReadOutcome::Read:
            break;
    }
    return {};
}

}  // namespace

// Gives "" both for an absent option and for a flag that is present; Has tells them apart.
std::string ParsedArgs::Value(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

bool StandardOption(const ToolInfo& tool, int argc, char** argv, int& exitCode) {
    // Looks at option values as well, so "--data --help" prints the help.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::cout << tool.usage;
            exitCode = kDone;
            return true;
        }
        if (arg == "--version") {
            std::cout << VersionLine(tool) << "\n";
            exitCode = kDone;
            return true;
        }
    }
    return false;
}

int Fail(const ToolInfo& tool, const std::string& message, int code) {
    std::cerr << tool.name << ": " << message << "\n";
    return code;
}

int UsageError(const ToolInfo& tool, const std::string& message) {
    std::cerr << tool.name << ": " << message << "\n"
              << "Opis użycia: " << tool.name << " --help\n";
    return kWrongUsage;
}

bool ParseArgs(const ToolInfo& tool, int argc, char** argv, int first,
               const std::vector<OptionSpec>& specs, ParsedArgs& args, int& exitCode) {
    bool optionsEnd = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" has size 1 and counts as positional, since it stands for standard input.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            args.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == arg) spec = &s;
        if (!spec) {
            exitCode = UsageError(tool, "nieznana opcja „" + arg + "”.");
            return false;
        }
        if (!spec->takesValue) {
            args.options[arg] = "";
            continue;
        }
        if (i + 1 >= argc) {
            exitCode = UsageError(tool, "opcja „" + arg + "” wymaga wartości.");
            return false;
        }
        // The next argument is taken even when it starts with a dash, which is what lets
        // "--auth-file -" work. A repeated option keeps its last value.
        args.options[arg] = argv[++i];
    }
    return true;
}

bool ReadUserFile(const ToolInfo& tool, const std::string& path, std::string& bytes,
                  bool allowEmpty) {
    const ReadOutcome outcome = ReadInput(path, bytes);
    if (outcome == ReadOutcome::Read || (allowEmpty && outcome == ReadOutcome::Empty)) return true;
    Fail(tool, ReadMessage(outcome, path), kFileError);
    return false;
}

bool WriteUserFile(const ToolInfo& tool, const std::string& path, std::string_view bytes) {
    struct stat st {};
    // A failed stat is no error here, as the file may not exist yet.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Fail(tool, "„" + path + "” to folder, a potrzebny jest plik. Podaj ścieżkę do pliku.",
             kFileError);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // close writes out what is still buffered, so a full disk may show only now. The stream is
    // therefore tested after it.
    out.close();
    if (out) return true;
    Fail(tool,
         "nie można zapisać pliku „" + path +
             "”. Sprawdź, czy folder istnieje i czy wolno w nim zapisywać.",
         kFileError);
    return false;
}

}  // namespace qo::tools
