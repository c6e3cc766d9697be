#pragma once

#include <string>
#include <string_view>

namespace qo::edeklaracje {

// Checks attachment names (one path per line, UTF-8) before a document takes them: each
// existing regular file is named in the report; the first that is missing or not a regular file
// is named there in red and the result is false.
bool CheckAttachmentFiles(std::string_view FileNames);

}  // namespace qo::edeklaracje
