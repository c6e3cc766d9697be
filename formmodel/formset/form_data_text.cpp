#include "formmodel/formset/form_data_text.h"

#include "formmodel/formset/data_type.h"
#include "lib/str_replace.h"
#include "platform/text_trim.h"

#include <algorithm>

namespace qo::formmodel {

using platform::Trim;

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keys and section names of the form data text are ASCII; non-ASCII bytes compare exactly.
bool SameAsciiText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

bool StartsWithAsciiText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameAsciiText(text.substr(0, prefix.size()), prefix);
}

std::size_t FindAsciiText(std::string_view text, std::string_view what) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        if (SameAsciiText(text.substr(i, what.size()), what)) return i;
    }
    return std::string_view::npos;
}

// The name of a piece is the text before its first "="; a piece without "=" has none.
bool IsVisiblePiece(std::string_view piece) {
    const std::size_t eq = piece.find('=');
    return eq != std::string_view::npos && SameAsciiText(piece.substr(0, eq), "VV");
}

}  // namespace

std::string TIniSection::ReadString(std::string_view Key) const {
    for (const TIniEntry& e : Entries) {
        if (SameAsciiText(e.Name, Key)) return e.Value;
    }
    return {};
}

void ForEachLine(std::string_view Text, const std::function<void(std::string_view)>& Visit) {
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t end = Text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = Text.size();
        Visit(Text.substr(pos, end - pos));
        pos = end;
        if (pos < Text.size() && Text[pos] == '\r') ++pos;
        if (pos < Text.size() && Text[pos] == '\n') ++pos;
    }
}

void ForEachIniSection(std::string_view Text,
                       const std::function<void(const TIniSection&)>& Visit) {
    TIniSection section;
    bool open = false;
    ForEachLine(Text, [&](std::string_view raw) {
        const std::string_view line = platform::TrimView(raw);
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            if (open) Visit(section);
            section.Name = Trim(line.substr(1, line.size() - 2));
            section.Entries.clear();
            open = true;
            return;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !open) return;
        section.Entries.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
    });
    if (open) Visit(section);
}

std::vector<TIniSection> ReadIniSections(std::string_view Text) {
    std::vector<TIniSection> sections;
    ForEachIniSection(Text, [&](const TIniSection& section) { sections.push_back(section); });
    return sections;
}

std::string NormalizeLineBreaks(std::string_view Text) {
    std::string out;
    out.reserve(Text.size() + Text.size() / 16);
    ForEachLine(Text, [&](std::string_view line) { out.append(line).append("\r\n"); });
    return out;
}

bool IsFormSectionName(std::string_view Name) { return StartsWithAsciiText(Name, "FORM_"); }

bool IsFieldKey(std::string_view Key) {
    return Key.size() >= 2 && (Key[0] == 'P' || Key[0] == 'p') && Key[1] >= '0' && Key[1] <= '9';
}

std::vector<std::string> SplitCommaText(std::string_view Text) {
    std::vector<std::string> pieces;
    std::size_t p = 0;
    const std::size_t n = Text.size();
    while (p < n) {
        std::string piece;
        if (Text[p] == '"') {
            ++p;
            while (p < n) {
                if (Text[p] == '"') {
                    if (p + 1 < n && Text[p + 1] == '"') {
                        piece += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                piece += Text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && Text[p] != ',') ++p;
            piece.assign(Text.substr(start, p - start));
        }
        pieces.push_back(std::move(piece));
        if (p < n && Text[p] == ',') {
            ++p;
            if (p == n) pieces.emplace_back();
        }
    }
    return pieces;
}

TFieldValueParts SplitFieldValue(std::string_view EntryValue) {
    std::vector<std::string> pieces = SplitCommaText(EntryValue);
    if (pieces.size() >= 2 && !StartsWithAsciiText(pieces[1], "VV=")) {
        const std::size_t cut = FindAsciiText(EntryValue, ",VV=");
        if (cut != std::string_view::npos) {
            pieces = {std::string(EntryValue.substr(0, cut)),
                      std::string(EntryValue.substr(cut + 1))};
        } else {
            pieces = {std::string(EntryValue)};
        }
    }

    const auto visible = std::find_if(pieces.begin(), pieces.end(),
                                      [](const std::string& p) { return IsVisiblePiece(p); });
    TFieldValueParts parts;
    if (!pieces.empty() && visible != pieces.begin()) parts.Value = ReplaceSubstitutes(pieces[0]);
    if (visible != pieces.end()) parts.Visible = visible->substr(visible->find('=') + 1);
    return parts;
}

std::string ReplaceSubstitutes(std::string_view Text) {
    std::string s(Text);
    s = lib::ReplaceAll(s, kLineBreakSubstitute, "\r\n");
    s = lib::ReplaceAll(s, kBlankSubstitute, " ");
    return s;
}

TDataType InferDataType(std::string_view Text) {
    if (!Text.empty() && Text.front() == '0' &&
        Text.find_first_not_of("01") == std::string_view::npos) {
        return TDataType::dt_Bits;
    }
    if (!Text.empty() && Text.find_first_not_of("0123456789.") == std::string_view::npos) {
        return TDataType::dt_Float;
    }
    return TDataType::dt_Text;
}

}  // namespace qo::formmodel
