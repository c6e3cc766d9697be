#pragma once

#include <string>
#include <vector>

namespace qo::tools {

// Where qohost looks for the library, in order: the --lib option, the QO_LIBRARY variable, next
// to the program, in the lib folder beside its bin folder, and in the installed path. A path
// given by the user is the only candidate.
std::vector<std::string> LibraryCandidates(const std::string& fromOption);

}  // namespace qo::tools
