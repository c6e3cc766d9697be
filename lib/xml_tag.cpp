#include "lib/xml_tag.h"

namespace qo::lib {

namespace {

std::string OpeningTag(std::string_view tag) { return "<" + std::string(tag) + ">"; }
std::string ClosingTag(std::string_view tag) { return "</" + std::string(tag) + ">"; }

}  // namespace

std::string GetXMLTag(std::string_view xml, std::string_view tag) {
    const std::string open = OpeningTag(tag);
    const std::size_t start = xml.find(open);
    if (start == std::string_view::npos) return {};
    const std::size_t textStart = start + open.size();
    const std::size_t end = xml.find(ClosingTag(tag), textStart);
    if (end == std::string_view::npos) return {};
    return std::string(xml.substr(textStart, end - textStart));
}

std::string SetXMLTag(std::string_view xml, std::string_view tag, std::string_view value) {
    std::string result(xml);
    const std::string open = OpeningTag(tag);
    const std::string close = ClosingTag(tag);
    const std::size_t start = result.find(open);
    if (start == std::string::npos) {
        if (!value.empty()) result += open + std::string(value) + close;
        return result;
    }
    const std::size_t textStart = start + open.size();
    const std::size_t end = result.find(close, textStart);
    if (end == std::string::npos) return result;
    if (value.empty())
        result.erase(start, end + close.size() - start);
    else
        result.replace(textStart, end - textStart, value);
    return result;
}

}  // namespace qo::lib
