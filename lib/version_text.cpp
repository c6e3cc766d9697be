#include "lib/version_text.h"

namespace qo::lib {

std::optional<VersionParts> ParseVersion(std::string_view text) {
    constexpr std::string_view kPrefix = "V_";
    if (!text.starts_with(kPrefix)) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    VersionParts parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = text.find('.');
        const std::string_view number = text.substr(0, dot);
        if (number.empty()) return std::nullopt;
        std::uint16_t value = 0;
        for (const char c : number) {
            if (c < '0' || c > '9') return std::nullopt;
            value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
        }
        parts[i] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

int CompareVersions(std::string_view a, std::string_view b) {
    const auto va = ParseVersion(a);
    const auto vb = ParseVersion(b);
    if (!va || !vb) return -2;
    if (*va < *vb) return -1;
    return *va == *vb ? 0 : 1;
}

}  // namespace qo::lib
