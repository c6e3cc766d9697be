#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The host boundary's texts: UTF-16 there, UTF-8 here.
namespace qo::tools {

void AppendUtf8(std::string& out, std::uint32_t cp);
std::u16string Widen(const std::string& utf8);
std::string Narrow(const char16_t* p, std::size_t n);

}  // namespace qo::tools
