#pragma once

#include <string>
#include <string_view>

namespace qo::tools {

// The report as a terminal shows it: one line per "<br>", tags dropped, character references
// decoded to UTF-8.
std::string ReportAsText(std::string_view html);

}  // namespace qo::tools
