#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qo::lib {

// Command-line switches of the host program: "name=value", "-name=value", "/name=value", "name",
// "-name" or "/name", the name compared without regard to case.

// The host program's arguments without the program name, read once from /proc/self/cmdline.
const std::vector<std::string>& CommandLineArguments();

// Index of the argument holding the switch, trying each form above in that order over all
// arguments before the next form; -1 when none matches.
int FindParamSwitch(std::string_view name, const std::vector<std::string>& arguments);
int FindParamSwitch(std::string_view name);

bool ParamSwitchExists(std::string_view name);
// The text after the first "=" of the argument found; empty when it has none or is absent.
std::string GetParamSwitchValue(std::string_view name, const std::vector<std::string>& arguments);
std::string GetParamSwitchValue(std::string_view name);

}  // namespace qo::lib
