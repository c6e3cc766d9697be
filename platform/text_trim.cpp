#include "platform/text_trim.h"

namespace qo::platform {

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view WithoutLeading(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view WithoutTrailing(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Trim(std::string_view text) {
    return std::string(WithoutTrailing(WithoutLeading(text)));
}

std::string_view TrimView(std::string_view text) { return WithoutTrailing(WithoutLeading(text)); }

std::string TrimLeft(std::string_view text) { return std::string(WithoutLeading(text)); }

std::string TrimRight(std::string_view text) { return std::string(WithoutTrailing(text)); }

}  // namespace qo::platform
