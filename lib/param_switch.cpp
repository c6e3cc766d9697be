#include "lib/param_switch.h"

#include <fstream>
#include <iterator>

#include "platform/text_case.h"

namespace qo::lib {

namespace {

std::vector<std::string> ReadCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program itself
    return arguments;
}

}  // namespace

const std::vector<std::string>& CommandLineArguments() {
    static const std::vector<std::string> arguments = ReadCommandLine();
    return arguments;
}

int FindParamSwitch(std::string_view name, const std::vector<std::string>& arguments) {
    const std::string bare(name);
    const std::string forms[] = {bare, "-" + bare, "/" + bare};
    for (const std::string& form : forms) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string_view arg = arguments[i];
            if (arg.size() > form.size() && arg[form.size()] == '=' &&
                platform::SameText(arg.substr(0, form.size()), form))
                return static_cast<int>(i);
        }
    }
    for (const std::string& form : forms) {
        for (std::size_t i = 0; i < arguments.size(); ++i)
            if (platform::SameText(arguments[i], form)) return static_cast<int>(i);
    }
    return -1;
}

int FindParamSwitch(std::string_view name) { return FindParamSwitch(name, CommandLineArguments()); }

bool ParamSwitchExists(std::string_view name) { return FindParamSwitch(name) >= 0; }

std::string GetParamSwitchValue(std::string_view name, const std::vector<std::string>& arguments) {
    const int index = FindParamSwitch(name, arguments);
    if (index < 0) return {};
    const std::string& arg = arguments[index];
    const std::size_t eq = arg.find('=');
    return eq == std::string::npos ? std::string() : arg.substr(eq + 1);
}

std::string GetParamSwitchValue(std::string_view name) {
    return GetParamSwitchValue(name, CommandLineArguments());
}

}  // namespace qo::lib
