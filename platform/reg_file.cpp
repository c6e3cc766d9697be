#include "platform/reg_file.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/registry_strings.h"
#include "platform/registry_types.h"
#include "platform/text_trim.h"

namespace qo::platform {

namespace {

std::string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string out;
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2;
        const std::size_t units = (bytes.size() - 2) / 2;
        // Decode in chunks so that an embedded NUL does not cut the text.
        std::size_t start = 0;
        for (std::size_t i = 0; i <= units; ++i) {
            if (i == units || (p[2 * i] == 0 && p[2 * i + 1] == 0)) {
                out += RegSzText(p + 2 * start, (i - start) * 2);
                start = i + 1;
            }
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // REGEDIT4 files come from Windows in its ANSI code page, which for our users is 1250.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && bytes.substr(first, 8) == "REGEDIT4")
        return Cp1250ToUtf8(bytes);
    return std::string(bytes);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            const char n = s[++pos];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadHexBytes(std::string_view s) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) return std::nullopt;
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 2;
        if (i < s.size() && s[i] != ',' && s[i] != ' ' && s[i] != '\\' && s[i] != '\r')
            return std::nullopt;
    }
    return out;
}

bool SplitRoot(std::string_view full, std::string_view& root, std::string_view& path) {
    const std::size_t cut = full.find('\\');
    root = full.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : full.substr(cut + 1);
    return root == "HKEY_CURRENT_USER" || root == "HKEY_LOCAL_MACHINE";
}

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\0') {
            out += "\\0";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

void AppendHex(std::string& out, std::string prefix, const std::vector<std::uint8_t>& data) {
    std::string line = std::move(prefix);
    for (std::size_t i = 0; i < data.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        line += buf;
        if (i + 1 < data.size()) {
            line += ',';
            if (line.size() > 76) {
                out += line + "\\\r\n";
                line = "  ";
            }
        }
    }
    out += line;
}

void WriteKey(HiveDatabase& hive, HiveDatabase::KeyId id, const std::string& fullName,
              std::string& out) {
    out += "[" + fullName + "]\r\n";
    for (const auto& v : hive.Values(id)) {
        std::string line = v.name.empty() ? "@=" : Quote(v.name) + "=";
        if (v.type == REG_SZ) {
            line += Quote(RegSzText(v.data));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            char buf[20];
            const std::uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                    (static_cast<std::uint32_t>(v.data[3]) << 24);
            std::snprintf(buf, sizeof buf, "dword:%08x", d);
            line += buf;
        } else {
            char prefix[16] = "hex:";
            if (v.type != REG_BINARY) std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
            AppendHex(line, prefix, v.data);
        }
        out += line + "\r\n";
    }
    out += "\r\n";
    for (const auto& sub : hive.SubKeyNames(id)) {
        if (auto child = hive.FindChild(id, sub))
            WriteKey(hive, *child, fullName + "\\" + sub, out);
    }
}

class HiveSink : public RegFileSink {
public:
    HiveSink(HiveDatabase* user, HiveDatabase* machine) : user_(user), machine_(machine) {}

    bool DeleteKey(std::string_view root, std::string_view path) override {
        HiveDatabase* db = For(root);
        if (!db) return false;
        auto id = db->FindPath(HiveDatabase::kRoot, path);
        return !id || *id == HiveDatabase::kRoot || db->DeleteKey(*id);
    }
    bool CreateKey(std::string_view root, std::string_view path) override {
        HiveDatabase* db = For(root);
        return db && db->CreatePath(HiveDatabase::kRoot, path, nullptr).has_value();
    }
    bool SetValue(std::string_view root, std::string_view path, std::string_view name,
                  std::uint32_t type, const std::vector<std::uint8_t>& data) override {
        HiveDatabase* db = For(root);
        if (!db) return false;
        auto id = db->CreatePath(HiveDatabase::kRoot, path, nullptr);
        return id && db->SetValue(*id, name, type, data.data(), data.size());
    }
    bool DeleteValue(std::string_view root, std::string_view path, std::string_view name) override {
        HiveDatabase* db = For(root);
        if (!db) return false;
        if (auto id = db->FindPath(HiveDatabase::kRoot, path)) db->DeleteValue(*id, name);
        return true;
    }

private:
    HiveDatabase* For(std::string_view root) const {
        return root == "HKEY_CURRENT_USER" ? user_ : machine_;
    }
    HiveDatabase* user_;
    HiveDatabase* machine_;
};

}  // namespace

RegFileError ReadRegFile(std::string_view bytes, RegFileSink& sink) {
    const std::string text = DecodeText(bytes);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        lines.push_back(std::string_view(text).substr(start, stop - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::size_t n = 0;
    while (n < lines.size() && Trim(lines[n]).empty()) ++n;
    if (n >= lines.size() ||
        (Trim(lines[n]) != "Windows Registry Editor Version 5.00" && Trim(lines[n]) != "REGEDIT4"))
        return {static_cast<int>(n + 1), "not a registry file"};

    std::string root, path;
    bool inKey = false;
    for (++n; n < lines.size(); ++n) {
        const int lineNo = static_cast<int>(n + 1);
        const std::string trimmed = Trim(lines[n]);
        std::string_view line = trimmed;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return {lineNo, "unclosed key"};
            std::string_view inner = line.substr(1, line.size() - 2);
            const bool remove = !inner.empty() && inner.front() == '-';
            if (remove) inner.remove_prefix(1);
            std::string_view r, p;
            if (!SplitRoot(inner, r, p)) return {lineNo, "unknown root key"};
            root = r;
            path = p;
            if (remove) {
                inKey = false;
                if (!sink.DeleteKey(root, path)) return {lineNo, "cannot delete key"};
            } else {
                inKey = true;
                if (!sink.CreateKey(root, path)) return {lineNo, "cannot create key"};
            }
            continue;
        }
        if (!inKey) return {lineNo, "value outside a key"};
        std::string name;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else {
            auto quoted = ReadQuoted(line, pos);
            if (!quoted) return {lineNo, "bad value name"};
            name = std::move(*quoted);
        }
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size() || line[pos] != '=') return {lineNo, "missing ="};
        ++pos;
        while (pos < line.size() && line[pos] == ' ') ++pos;
        std::string_view data = line.substr(pos);
        bool ok = true;
        if (data == "-") {
            ok = sink.DeleteValue(root, path, name);
        } else if (!data.empty() && data.front() == '"') {
            std::size_t q = 0;
            auto value = ReadQuoted(data, q);
            if (!value || !Trim(data.substr(q)).empty()) return {lineNo, "bad string"};
            ok = sink.SetValue(root, path, name, REG_SZ, RegSzBytes(*value));
        } else if (data.substr(0, 6) == "dword:") {
            std::string_view digits = data.substr(6);
            if (digits.empty() || digits.size() > 8) return {lineNo, "bad dword"};
            std::uint32_t d = 0;
            for (char c : digits) {
                const int h = HexDigit(c);
                if (h < 0) return {lineNo, "bad dword"};
                d = d * 16 + static_cast<std::uint32_t>(h);
            }
            ok = sink.SetValue(
                root, path, name, REG_DWORD,
                {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                 static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)});
        } else if (data.substr(0, 3) == "hex") {
            std::uint32_t type = REG_BINARY;
            std::size_t colon = data.find(':');
            if (colon == std::string_view::npos) return {lineNo, "bad hex"};
            if (colon > 3) {
                std::string_view t = data.substr(3, colon - 3);
                if (t.size() < 3 || t.front() != '(' || t.back() != ')' || t.size() > 10)
                    return {lineNo, "bad hex type"};
                type = 0;
                for (char c : t.substr(1, t.size() - 2)) {
                    const int h = HexDigit(c);
                    if (h < 0) return {lineNo, "bad hex type"};
                    type = type * 16 + static_cast<std::uint32_t>(h);
                }
            }
            std::string joined(data.substr(colon + 1));
            while (!joined.empty() && Trim(joined).size() && Trim(joined).back() == '\\' &&
                   n + 1 < lines.size()) {
                joined = Trim(joined);
                joined.pop_back();
                joined += Trim(lines[++n]);
            }
            auto bytesRead = ReadHexBytes(joined);
            if (!bytesRead) return {lineNo, "bad hex"};
            ok = sink.SetValue(root, path, name, type, *bytesRead);
        } else {
            return {lineNo, "unknown value kind"};
        }
        if (!ok) return {lineNo, "cannot write value"};
    }
    return {};
}

std::string WriteRegFile(HiveDatabase& hive, std::string_view rootName, std::string_view path) {
    std::string out = "Windows Registry Editor Version 5.00\r\n\r\n";
    HiveDatabase::Transaction tx(hive, false);
    // A hive that cannot be read would export as a key without values.
    if (const std::string error = hive.ReadError(); !tx.ok() || !error.empty())
        throw std::runtime_error("the hive cannot be read: " + (error.empty() ? "busy" : error));
    auto id = hive.FindPath(HiveDatabase::kRoot, path);
    if (!id) return out;
    std::string full(rootName);
    for (auto part : SplitRegistryPath(path)) {
        full += '\\';
        full += part;
    }
    WriteKey(hive, *id, full, out);
    return out;
}

RegFileError ImportRegFile(std::string_view bytes, HiveDatabase* user, HiveDatabase* machine) {
    std::optional<HiveDatabase::Transaction> userTx, machineTx;
    if (user) userTx.emplace(*user, true);
    if (machine) machineTx.emplace(*machine, true);
    HiveSink sink(user, machine);
    RegFileError error = ReadRegFile(bytes, sink);
    if (error.line != 0) return error;
    if ((userTx && !userTx->Commit()) || (machineTx && !machineTx->Commit()))
        return {0, "cannot save the hive"};
    return error;
}

}  // namespace qo::platform
