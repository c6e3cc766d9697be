#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qo::platform {

// What a version block holds; texts are UTF-16 so that a block can be laid out at compile time.
struct VersionString {
    std::u16string_view key;
    std::u16string_view value;
};

struct VersionBlockContent {
    std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
    std::uint32_t productVersionMS = 0, productVersionLS = 0;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    const VersionString* strings = nullptr;
    std::size_t stringCount = 0;
};

// Lays out a VS_VERSIONINFO block into any byte sink with Push, Size and Patch.
template <class Out>
constexpr void WriteVersionBlock(Out& out, const VersionBlockContent& content) {
    auto pad = [&] {
        while (out.Size() % 4) out.Push(0);
    };
    auto word = [&](std::size_t v) {
        out.Push(static_cast<std::uint8_t>(v & 0xFF));
        out.Push(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto dword = [&](std::uint32_t v) {
        word(v & 0xFFFF);
        word(v >> 16);
    };
    auto text = [&](std::u16string_view s) {
        for (char16_t c : s) word(c);
        word(0);
    };
    // Opens a node; the returned offset is patched with the node's length when it closes.
    auto open = [&](std::u16string_view key, std::size_t valueLength, bool isText) {
        pad();
        const std::size_t start = out.Size();
        word(0);
        word(valueLength);
        word(isText ? 1 : 0);
        text(key);
        pad();
        return start;
    };
    auto close = [&](std::size_t start) { out.Patch(start, out.Size() - start); };

    const char16_t hex[] = u"0123456789ABCDEF";
    char16_t table[8] = {};
    for (int i = 0; i < 4; ++i) table[i] = hex[(content.language >> (12 - 4 * i)) & 0xF];
    for (int i = 0; i < 4; ++i) table[4 + i] = hex[(content.codePage >> (12 - 4 * i)) & 0xF];

    const std::size_t root = open(u"VS_VERSION_INFO", 52, false);
    const std::uint32_t fixed[13] = {0xFEEF04BD,
                                     0x00010000,
                                     content.fileVersionMS,
                                     content.fileVersionLS,
                                     content.productVersionMS,
                                     content.productVersionLS,
                                     0x3F,
                                     0,
                                     0x40004,
                                     2,
                                     0,
                                     0,
                                     0};
    for (std::uint32_t v : fixed) dword(v);
    const std::size_t sfi = open(u"StringFileInfo", 0, true);
    const std::size_t st = open(std::u16string_view(table, 8), 0, true);
    for (std::size_t i = 0; i < content.stringCount; ++i) {
        const std::size_t s =
            open(content.strings[i].key, content.strings[i].value.size() + 1, true);
        text(content.strings[i].value);
        close(s);
    }
    close(st);
    close(sfi);
    const std::size_t vfi = open(u"VarFileInfo", 0, true);
    const std::size_t tr = open(u"Translation", 4, false);
    word(content.language);
    word(content.codePage);
    close(tr);
    close(vfi);
    close(root);
}

struct VersionBlockCounter {
    std::size_t n = 0;
    constexpr void Push(std::uint8_t) { ++n; }
    constexpr std::size_t Size() const { return n; }
    constexpr void Patch(std::size_t, std::size_t) {}
};

template <std::size_t N>
struct VersionBlockArray {
    std::array<std::uint8_t, N> bytes{};
    std::size_t n = 0;
    constexpr void Push(std::uint8_t b) { bytes[n++] = b; }
    constexpr std::size_t Size() const { return n; }
    constexpr void Patch(std::size_t at, std::size_t v) {
        bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
};

constexpr std::size_t VersionBlockSize(const VersionBlockContent& content) {
    VersionBlockCounter counter;
    WriteVersionBlock(counter, content);
    return counter.Size();
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> MakeVersionBlock(const VersionBlockContent& content) {
    VersionBlockArray<N> out;
    WriteVersionBlock(out, content);
    return out.bytes;
}

constexpr std::uint32_t VersionHigh(std::uint32_t a, std::uint32_t b) { return (a << 16) | b; }

}  // namespace qo::platform
