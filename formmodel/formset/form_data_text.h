#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading of the form data text: INI-style sections, field keys and field values.
namespace qo::formmodel {

// The substitute characters of field values (UTF-8): a line break and a blank.
inline constexpr std::string_view kLineBreakSubstitute = "\xC5\xA3";  // U+0163
inline constexpr std::string_view kBlankSubstitute = "\xCB\x99";      // U+02D9

struct TIniEntry {
    std::string Name;
    std::string Value;
};

struct TIniSection {
    std::string Name;
    std::vector<TIniEntry> Entries;

    // Value of the first entry of that name (any case), or the empty text.
    std::string ReadString(std::string_view Key) const;
};

// Sections in text order. Lines are trimmed; empty lines, ";" comments, lines before the first
// section and lines without "=" are dropped. A repeated section name opens a section of its own.
std::vector<TIniSection> ReadIniSections(std::string_view Text);
// The same sections handed to Visit one at a time, so that a large text is never held twice.
void ForEachIniSection(std::string_view Text, const std::function<void(const TIniSection&)>& Visit);
// The text's lines, split at CR LF, CR or LF, as a string list splits them.
void ForEachLine(std::string_view Text, const std::function<void(std::string_view)>& Visit);
// The text as a string list holds it: each line ended by CR LF.
std::string NormalizeLineBreaks(std::string_view Text);

// The section describes a form: its name begins with "FORM_" (any case).
bool IsFormSectionName(std::string_view Name);

// "P" or "p" followed by a decimal digit.
bool IsFieldKey(std::string_view Key);

// Comma-separated pieces with strict delimiting: only commas split, a piece beginning with a
// double quote runs to the next lone double quote ("" inside stands for one).
std::vector<std::string> SplitCommaText(std::string_view Text);

struct TFieldValueParts {
    std::optional<std::string> Value;    // with the substitute characters replaced
    std::optional<std::string> Visible;  // as written after "VV="
};

// Takes an entry's value apart into the field's value and its visible text.
TFieldValueParts SplitFieldValue(std::string_view EntryValue);

// U+0163 becomes CR LF, then U+02D9 a blank.
std::string ReplaceSubstitutes(std::string_view Text);

}  // namespace qo::formmodel
