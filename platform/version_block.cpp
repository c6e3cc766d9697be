#include "platform/version_block.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace qo::platform {

namespace {

// Little- or big-endian reads inside an image, checked against its end.
class Reader {
public:
    Reader(std::string_view image, bool big) : image_(image), big_(big) {}
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= image_.size() && size <= image_.size() - offset;
    }
    std::uint64_t Get(std::uint64_t offset, int size) const {
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            const auto b =
                static_cast<unsigned char>(image_[offset + static_cast<std::uint64_t>(i)]);
            v |= static_cast<std::uint64_t>(b) << (8 * (big_ ? size - 1 - i : i));
        }
        return v;
    }

private:
    std::string_view image_;
    bool big_;
};

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::size_t Align4(std::size_t v) { return (v + 3) & ~static_cast<std::size_t>(3); }

struct Node {
    std::size_t start = 0, end = 0;  // the node's bytes
    std::u16string key;
    std::size_t valueStart = 0, valueSize = 0;
    bool text = false;
    std::size_t childrenStart = 0;
};

// Reads the node at `at`, which must lie within [at, limit).
std::optional<Node> ReadNode(const std::vector<std::uint8_t>& b, std::size_t at,
                             std::size_t limit) {
    if (limit > b.size() || at + 6 > limit) return std::nullopt;
    Node n;
    n.start = at;
    const std::size_t length = Word(b, at);
    const std::size_t valueLength = Word(b, at + 2);
    const std::uint16_t type = Word(b, at + 4);
    if (length < 6 || at + length > limit) return std::nullopt;
    n.end = at + length;
    n.text = type == 1;
    std::size_t p = at + 6;
    for (;;) {
        if (p + 2 > n.end) return std::nullopt;
        const std::uint16_t c = Word(b, p);
        p += 2;
        if (c == 0) break;
        n.key += static_cast<char16_t>(c);
    }
    p = Align4(p);
    const std::size_t valueBytes = n.text ? valueLength * 2 : valueLength;
    if (p > n.end || valueBytes > n.end - p) {
        // Some writers count text values in bytes; accept what fits.
        if (p > n.end) return std::nullopt;
        n.valueStart = p;
        n.valueSize = n.end - p;
        n.childrenStart = n.end;
        return n;
    }
    n.valueStart = p;
    n.valueSize = valueBytes;
    n.childrenStart = std::min(Align4(p + valueBytes), n.end);
    return n;
}

bool SameKey(const std::u16string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadElfSection(std::string_view image,
                                                        std::string_view sectionName) {
    if (image.size() < 16 || image.substr(0, 4) !=
                                 "\x7F"
                                 "ELF")
        return std::nullopt;
    const int elfClass = image[4];
    const int encoding = image[5];
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2)) return std::nullopt;
    const bool is64 = elfClass == 2;
    const Reader r(image, encoding == 2);
    const std::uint64_t headerSize = is64 ? 64 : 52;
    if (!r.Has(0, headerSize)) return std::nullopt;
    const std::uint64_t shoff = is64 ? r.Get(0x28, 8) : r.Get(0x20, 4);
    const std::uint64_t shentsize = r.Get(is64 ? 0x3A : 0x2E, 2);
    std::uint64_t shnum = r.Get(is64 ? 0x3C : 0x30, 2);
    std::uint64_t shstrndx = r.Get(is64 ? 0x3E : 0x32, 2);
    const std::uint64_t minEntry = is64 ? 64 : 40;
    if (shoff == 0 || shentsize < minEntry || !r.Has(shoff, shentsize)) return std::nullopt;
    // Large counts live in the first section header.
    if (shnum == 0) shnum = is64 ? r.Get(shoff + 0x20, 8) : r.Get(shoff + 0x14, 4);
    if (shstrndx == 0xFFFF) shstrndx = r.Get(shoff + (is64 ? 0x28 : 0x18), 4);
    if (shnum == 0 || shnum > (image.size() - shoff) / shentsize || shstrndx >= shnum)
        return std::nullopt;
    struct Section {
        std::uint64_t name, type, offset, size;
    };
    auto section = [&](std::uint64_t i) {
        const std::uint64_t at = shoff + i * shentsize;
        return is64 ? Section{r.Get(at, 4), r.Get(at + 4, 4), r.Get(at + 0x18, 8),
                              r.Get(at + 0x20, 8)}
                    : Section{r.Get(at, 4), r.Get(at + 4, 4), r.Get(at + 0x10, 4),
                              r.Get(at + 0x14, 4)};
    };
    const Section names = section(shstrndx);
    if (!r.Has(names.offset, names.size)) return std::nullopt;
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const Section s = section(i);
        if (s.name >= names.size) continue;
        const std::string_view table = image.substr(names.offset + s.name, names.size - s.name);
        const std::size_t nul = table.find('\0');
        if (nul == std::string_view::npos || table.substr(0, nul) != sectionName) continue;
        if (s.type == 8 /* SHT_NOBITS */ || !r.Has(s.offset, s.size)) return std::nullopt;
        const auto* p = reinterpret_cast<const std::uint8_t*>(image.data() + s.offset);
        return std::vector<std::uint8_t>(p, p + s.size);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadElfSectionFile(const std::filesystem::path& file,
                                                            std::string_view sectionName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string image(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(image.data(), size)) return std::nullopt;
    return ReadElfSection(image, sectionName);
}

std::optional<VersionValue> QueryVersionValue(const std::vector<std::uint8_t>& block,
                                              std::string_view path) {
    auto node = ReadNode(block, 0, block.size());
    if (!node || !SameKey(node->key, "VS_VERSION_INFO")) return std::nullopt;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '\\') ++pos;
        if (pos >= path.size()) break;
        std::size_t end = path.find('\\', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        pos = end;
        std::optional<Node> found;
        for (std::size_t at = node->childrenStart; at + 6 <= node->end;) {
            auto child = ReadNode(block, at, node->end);
            if (!child) return std::nullopt;
            if (SameKey(child->key, part)) {
                found = child;
                break;
            }
            at = Align4(child->end);
        }
        if (!found) return std::nullopt;
        node = found;
    }
    VersionValue value;
    value.text = node->text;
    value.data.assign(
        block.begin() + static_cast<std::ptrdiff_t>(node->valueStart),
        block.begin() + static_cast<std::ptrdiff_t>(node->valueStart + node->valueSize));
    return value;
}

std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content) {
    struct Sink {
        std::vector<std::uint8_t> bytes;
        void Push(std::uint8_t b) { bytes.push_back(b); }
        std::size_t Size() const { return bytes.size(); }
        void Patch(std::size_t at, std::size_t v) {
            bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
            bytes[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        }
    } sink;
    WriteVersionBlock(sink, content);
    return std::move(sink.bytes);
}

}  // namespace qo::platform
