#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qo::platform::ui {

struct HtmlLink {
    std::string href;
    std::string text;
    std::string target;
};

// What a person sees of an HTML page: its title, its text (one line per block, blanks
// collapsed) and its links. Scripts, styles and the head are not part of it.
struct HtmlPage {
    std::string title;
    std::string text;
    std::vector<HtmlLink> links;
};

// Reads a page with libxml2's HTML parser, recovering from broken markup. Nothing is fetched:
// no network, no external entities, and images and frames are not loaded.
HtmlPage ParseHtmlPage(std::string_view html);

}  // namespace qo::platform::ui
