/*
 * Keeps office names paired with codes and digs codes and names out of plain text and of XML
 * schema text. Names are compared in one normalized form, upper-cased and without blanks, both in
 * the table and in the documentation search. The schema searches run on an upper-cased text and
 * then read the quoted attribute value near the hit. Values read from a schema pass through
 * DekodujTekst, which repairs doubly encoded letters.
 */
#include "formmodel/builder/tax_office_codes.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/text_case.h"

namespace qo::formmodel {

namespace {

std::string Normalized(std::string_view name) {
    std::string out = platform::AnsiUpperCase(name);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

bool IsDigits4(std::string_view word) {
    return word.size() == 4 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Changes a-z alone and keeps the byte count, so an offset found in the result is also valid in
// the original text.
std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The attribute text from `from` up to the next '"' followed by "/>", or nothing.
bool ValueUpToClose(const std::string& text, std::size_t from, std::string& out) {
    std::size_t at = from;
    while ((at = text.find('"', at)) != std::string::npos) {
        // A quote inside the value is passed over: from AB"C"/> the value is AB"C.
        if (text.compare(at + 1, 2, "/>") == 0) {
            out = text.substr(from, at - from);
            return true;
        }
        ++at;
    }
    return false;
}

}  // namespace

std::string TKodyUS::GetKod(std::string_view Name) const {
    const std::string key = Normalized(Name);
    for (const auto& [name, code] : FItems)
        if (name == key) return code;
    return {};
}

void TKodyUS::SetKod(std::string_view Name, std::string_view Code) {
    if (Name.empty() || Code.empty()) return;
    const std::string key = Normalized(Name);
    // The first code stored for a name wins; a later one for the same key is dropped.
    for (const auto& item : FItems)
        if (item.first == key) return;
    FItems.emplace_back(key, std::string(Code));
}

bool CzyKod4(std::string_view Text) { return IsDigits4(Text); }

std::string KodZTekstu(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    std::string result;
    std::string lastWord;
    while (i < Text.size()) {
        const std::size_t start = i;
        while (i < Text.size() && Text[i] != ' ') ++i;
        const std::string_view word = Text.substr(start, i - start);
        lastWord = std::string(word);
        // The word must have a blank after it: "1234 Opole" gives 1234, "Opole 1234" gives
        // nothing.
        if (i < Text.size() && IsDigits4(word)) {
            if (!result.empty()) return {};
            result = std::string(word);
        }
        while (i < Text.size() && Text[i] == ' ') ++i;
    }
    // Catches a lone code with no blank behind it, such as " 1234", which the loop does not count.
    if (result.empty()) {
        std::string_view whole = Text;
        while (!whole.empty() && whole.front() == ' ') whole.remove_prefix(1);
        while (!whole.empty() && whole.back() == ' ') whole.remove_suffix(1);
        if (IsDigits4(whole)) result = std::string(whole);
    }
    return result;
}

// True at the first lead byte with its full run of continuation bytes. Plain ASCII gives false,
// and the rest of the text is not validated, hence the second test in DekodujTekst.
bool CzyUTF8(std::string_view Bytes) {
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        std::size_t follow = 0;
        if (b >= 0xC0 && b <= 0xDF)
            follow = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            follow = 2;
        else if (b >= 0xF0 && b <= 0xF7)
            follow = 3;
        else if (b >= 0xF8 && b <= 0xFB)
            follow = 4;
        if (follow == 0 || i + follow >= Bytes.size()) continue;
        bool ok = true;
        for (std::size_t k = 1; ok && k <= follow; ++k) {
            const auto c = static_cast<unsigned char>(Bytes[i + k]);
            ok = c >= 0x80 && c <= 0xBF;
        }
        if (ok) return true;
    }
    return false;
}

std::string DekodujTekst(const std::string& Text) {
    // Going back to Windows-1250 bytes undoes one wrong reading: "Ăł" becomes C3 B3, which is "ó"
    // in UTF-8.
    const std::string bytes = platform::Utf8ToCp1250(Text);
    if (CzyUTF8(bytes) && platform::IsValidUtf8(bytes)) return bytes;
    return platform::Cp1250ToUtf8(bytes);
}

std::string NazwaNaczelnikaZXSD(const std::string& S, const std::string& Text) {
    // S goes in unchanged while the text is upper-cased, so S must hold no a-z to match. Without a
    // match the caller gets S back.
    const std::string needle = "<XSD:ENUMERATION VALUE=\"" + S + " - ";
    const std::size_t at = AsciiUpper(Text).find(needle);
    std::string value;
    if (at == std::string::npos || !ValueUpToClose(Text, at + needle.size(), value)) return S;
    return DekodujTekst(value);
}

std::string PelnyKodNaczelnikaZXSD(const std::string& S, const std::string& Text) {
    const std::string prefix = "<XSD:ENUMERATION VALUE=\"";
    const std::string needle = prefix + S + " ";
    const std::size_t at = AsciiUpper(Text).find(needle);
    std::string value;
    // Reading starts right after the opening quote, so the result keeps the code: "1234 - ABC",
    // where NazwaNaczelnikaZXSD gives "ABC".
    if (at == std::string::npos || !ValueUpToClose(Text, at + prefix.size(), value)) return S;
    return DekodujTekst(value);
}

std::string KodUrzeduZXSD(const std::string& Name, const std::string& Text) {
    const std::string text = Normalized(DekodujTekst(Text));
    const std::string s = "<XSD:DOCUMENTATION>" + Normalized(Name);
    const std::size_t at = text.find(s);
    // The needle has no closing tag, so it also matches longer names that begin with Name; two
    // hits are ambiguous and give an empty result.
    if (at == std::string::npos || at == 0 || text.find(s, at + 1) != std::string::npos) return {};
    // Steps back over the nearest quoted text before the hit: in
    // VALUE="1234"><XSD:DOCUMENTATION>OPOLE the first walk stops after the closing quote, the
    // second after the opening one, leaving 1234.
    std::size_t i = at;  // characters before `at`, read backwards
    while (i > 0 && text[i - 1] != '"') --i;
    if (i == 0) return {};
    --i;  // the closing quote of the value
    const std::size_t end = i;
    while (i > 0 && text[i - 1] != '"') --i;
    if (i == 0) return {};
    return text.substr(i, end - i);
}

}  // namespace qo::formmodel
