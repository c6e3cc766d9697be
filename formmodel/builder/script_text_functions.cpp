/*
 * Implements the text, word and rounding functions that definition scripts can call, and registers
 * them with the interpreter. Functions that count or pick characters first decode UTF-8 into code
 * points, so script positions and lengths mean characters, not bytes. The word functions share one
 * normalisation step and then work on bytes, which is sound because their separators are ASCII and
 * never occur inside a multi-byte sequence. The registered handlers convert the script's
 * arguments, call the plain functions and store the result in the variant.
 */
#include "formmodel/builder/script_text_functions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "formmodel/script/pas_interpreter.h"
#include "lib/message_boxes.h"
#include "lib/str_replace.h"
#include "platform/codepage.h"
#include "platform/float_format.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;

namespace {

// Gives one element per code point, so indexes count characters: "Łódź" has 4 elements but 7
// bytes. The loop ends because the decoder moves pos forward.
std::u32string ToChars(std::string_view text) {
    std::u32string out;
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(platform::NextUtf8CodePoint(text, pos));
    return out;
}

std::string FromChars(std::u32string_view chars) {
    std::string out;
    for (char32_t ch : chars) platform::AppendUtf8(out, ch);
    return out;
}

// A tab is not a separator here; inside a text it stays part of the word.
bool IsWordSeparator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Trimmed, each run of separators one separator, none beside a "-".
std::string NormalizeWords(std::string_view text) {
    const std::string trimmed = Trim(text);
    std::string runs;
    for (char c : trimmed) {
        if (IsWordSeparator(c) && !runs.empty() && IsWordSeparator(runs.back())) continue;
        runs.push_back(c);
    }
    std::string out;
    // The first loop left no two separators side by side, so one look to each side is enough. "a
    // - b" first becomes "a - b", then "a-b", which counts as a single word.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const char c = runs[i];
        if (IsWordSeparator(c) &&
            ((i > 0 && runs[i - 1] == '-') || (i + 1 < runs.size() && runs[i + 1] == '-')))
            continue;
        out.push_back(c);
    }
    return out;
}

// A script may pass a single number in place of an array. An empty or null value means no numbers,
// which makes DajSlowa return nothing and DajBezSlow return every word.
std::vector<int> WordNumbers(const Variant& list) {
    std::vector<int> numbers;
    if (!list.IsArray()) {
        if (!list.IsEmptyOrNull()) numbers.push_back(list.ToInt32());
        return numbers;
    }
    for (int i = list.ArrayLowBound(); i <= list.ArrayHighBound(); ++i)
        numbers.push_back(list[i].ToInt32());
    return numbers;
}

std::string Str(const TOrvikPasInterpreterArgs& args, int i) {
    return platform::VarToStr(args.Values[i]);
}

constexpr platform::VarType S = platform::varString;
constexpr platform::VarType I = platform::varInteger;

}  // namespace

// Remove is a set of characters, not a phrase: "ab" drops each "a" and each "b" wherever they
// stand. Comparing code points removes an accented letter whole and never half of its bytes.
std::string UsunZnaki(std::string_view Text, std::string_view Remove) {
    const std::u32string remove = ToChars(Remove);
    std::u32string out;
    for (char32_t ch : ToChars(Text))
        if (remove.find(ch) == std::u32string::npos) out.push_back(ch);
    return FromChars(out);
}

std::string UsunCRLF(std::string_view Text) {
    // The pair is replaced first, so a Windows line end gives one blank; the single-character
    // passes alone would give two.
    std::string out = lib::ReplaceAll(std::string(Text), "\r\n", " ");
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

// Pads on the left with the first character of Pad only: "0", "7" and 3 give "007". Text already
// Len characters or longer is returned uncut.
std::string LoadChar(std::string_view Pad, std::string_view Text, int Len) {
    if (Pad.empty()) return std::string(Text);
    std::u32string chars = ToChars(Text);
    const char32_t pad = ToChars(Pad).front();
    // The size is compared as a signed int, so a negative Len adds nothing instead of turning into
    // a huge unsigned number.
    if (static_cast<int>(chars.size()) < Len) chars.insert(0, Len - chars.size(), pad);
    return FromChars(chars);
}

// Rounds Value to the decimal position given by Magnitude: 100 means hundreds, 0.01 two decimals,
// and 0 leaves the choice to Digits. Cut drops the remainder instead of rounding. For example 1250
// with magnitude 100 gives 1300, or 1200 with Cut.
double Zaokraglij(double Value, double Magnitude, int Digits, bool Cut) {
    // Only a finite magnitude of at least 0 has a decimal position; any other would never
    // reach 1 below.
    if (!std::isfinite(Magnitude) || Magnitude < 0) {
        throw std::runtime_error("Zaokraglij - nieprawidłowy rząd wielkości: " +
                                 platform::FloatToStr(Magnitude));
    }
    // e is the power of ten to round to: positive for tens and up, negative for decimals, 0 for
    // whole numbers.
    int e = 0;
    double m = Magnitude;
    if (m == 0) {
        e = -Digits;
    } else if (m < 1) {
        while (m < 1) {
            m *= 10;
            --e;
        }
        // Digits caps the number of decimals: magnitude 0.001 with Digits 2 rounds to two places.
        // It plays no part for magnitudes of 1 or more.
        if (Digits < -e) e = -Digits;
    } else if (m > 1) {
        // A magnitude that is not a power of ten goes up to the next one: 50 becomes 5, then 0.5,
        // so e is 2 and the rounding is to hundreds.
        while (m > 1) {
            m /= 10;
            ++e;
        }
    }
    // p is kept at 1 or more and the direction is chosen by multiplying or dividing, because
    // powers such as 0.01 have no exact binary form.
    const double p = e > 0 ? std::pow(10.0, e) : std::pow(10.0, -e);
    if (Cut) return e > 0 ? std::trunc(Value / p) * p : std::trunc(Value * p) / p;
    const double s = Value >= 0 ? 1.0 : -1.0;
    // The small push away from zero makes up for binary error: 1.005 * 100 is slightly under
    // 100.5, and without the push would round to 1 instead of 1.01.
    const double x = (e > 0 ? Value / p : Value * p) + 0.0000001 * s;
    if (x >= 9223372036854775807.0)
        throw std::runtime_error("RoundToFloat - błąd przekroczenia zakresu \"MaxInt64\".");
    if (x < -9223372036854775808.0)
        throw std::runtime_error("RoundToFloat - błąd przekroczenia zakresu \"MinInt64\".");
    const double whole = std::trunc(x);
    // trunc drops towards zero, so adding the sign moves halves away from zero for negative values
    // too: -2.5 becomes -3.
    const double rounded = std::fabs(x - whole) < 0.5 ? whole : whole + s;
    return e > 0 ? rounded * p : rounded / p;
}

// Counts separators plus one, which holds only because normalisation leaves single separators
// between words. Commas and dots do not split here, so "a,b" is one word, while ScriptWords makes
// two of it.
int IleSlow(std::string_view Text) {
    const std::string text = NormalizeWords(Text);
    if (text.empty()) return 0;
    return static_cast<int>(std::count_if(text.begin(), text.end(), IsWordSeparator)) + 1;
}

std::vector<std::string> ScriptWords(std::string_view Text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : NormalizeWords(Text)) {
        if (IsWordSeparator(c) || c == ',' || c == '.') {
            // The check keeps neighbouring separators, such as the comma and blank in "a, b", from
            // producing an empty word. The clear on the next line is needed because a moved-from
            // string has no specified content.
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Numbers start at 1 and set the order of the output, repeats included: words 3 and 1 of "a b c"
// give "c a". Numbers outside the text are skipped.
std::string DajSlowa(std::string_view Text, const std::vector<int>& Numbers) {
    const std::vector<std::string> words = ScriptWords(Text);
    std::string out;
    for (int n : Numbers) {
        if (n < 1 || n > static_cast<int>(words.size())) continue;
        if (!out.empty()) out += ' ';
        out += words[n - 1];
    }
    return out;
}

// Keeps the text's own order, so repeated or out-of-range numbers change nothing. The words are
// rejoined with single blanks, so commas and dots are lost even when no word is left out.
std::string DajBezSlow(std::string_view Text, const std::vector<int>& Numbers) {
    const std::vector<std::string> words = ScriptWords(Text);
    std::string out;
    for (int n = 1; n <= static_cast<int>(words.size()); ++n) {
        if (std::find(Numbers.begin(), Numbers.end(), n) != Numbers.end()) continue;
        if (!out.empty()) out += ' ';
        out += words[n - 1];
    }
    return out;
}

// LoadChar and Komunikat are registered through RegisterFunction, as their handlers capture
// something of this call; the rest capture nothing. LoadChar's handler holds a reference to In and
// must not outlive it.
void RegisterScriptTextFunctions(TOrvikPasInterpreter& In, TScriptInform Inform) {
    using A = TOrvikPasInterpreterArgs;
    constexpr platform::VarType WordArray = platform::varArray | platform::varWord;
    In.RegisterGlobalFunction(
        "UsunZnaki", S, {S, S}, [](Variant& v, A& a) { v = UsunZnaki(Str(a, 0), Str(a, 1)); },
        nullptr);
    In.RegisterGlobalFunction(
        "UsunCRLF", S, {S}, [](Variant& v, A& a) { v = UsunCRLF(Str(a, 0)); }, nullptr);
    In.RegisterGlobalFunction(
        "IntToStr", S, {I}, [](Variant& v, A& a) { v = std::to_string(a.Values[0].ToInt32()); },
        nullptr);
    In.RegisterGlobalFunction(
        "StrToInt", I, {S},
        [](Variant& v, A& a) {
            const std::string text = Str(a, 0);
            std::int32_t n = 0;
            try {
                // stoll stops at the first character it can't use, so "12x" is caught by comparing
                // used with the length. It also skips leading blanks, hence the test of the first
                // character. Text without digits or beyond the range throws, and all these cases
                // give 0.
                std::size_t used = 0;
                const long long parsed = std::stoll(text, &used);
                if (used == text.size() && parsed >= std::numeric_limits<std::int32_t>::min() &&
                    parsed <= std::numeric_limits<std::int32_t>::max() && !text.empty() &&
                    text[0] != ' ')
                    n = static_cast<std::int32_t>(parsed);
            } catch (const std::exception&) {
                n = 0;
            }
            v = n;
        },
        nullptr);
    In.RegisterGlobalFunction(
        "Pos", I, {S, S},
        [](Variant& v, A& a) {
            const std::u32string what = ToChars(Str(a, 0));
            const std::u32string in = ToChars(Str(a, 1));
            // An empty search text is handled apart, since find would report a match at the start
            // and the script would get 1 instead of 0.
            const std::size_t at = what.empty() ? std::u32string::npos : in.find(what);
            v = at == std::u32string::npos ? 0 : static_cast<std::int32_t>(at + 1);
        },
        nullptr);
    In.RegisterGlobalFunction(
        "Trim", S, {S}, [](Variant& v, A& a) { v = Trim(Str(a, 0)); }, nullptr);
    In.RegisterGlobalFunction(
        "Copy", S, {S, I, I},
        [](Variant& v, A& a) {
            const std::u32string chars = ToChars(Str(a, 0));
            // A start below 1 is moved to 1 without shortening the count: Copy("abcd", 0, 2) gives
            // "ab".
            int from = std::max(a.Values[1].ToInt32(), 1);
            const int count = a.Values[2].ToInt32();
            // substr throws when the start lies beyond the end, so that case is answered here with
            // an empty text. A count reaching past the end is cut by substr itself.
            if (from > static_cast<int>(chars.size()) || count <= 0) {
                v = std::string();
                return;
            }
            v = FromChars(std::u32string_view(chars).substr(from - 1, count));
        },
        nullptr);
    In.RegisterFunction(
        "LoadChar", S, {S, S, I},
        [&In](Variant& v, A& a) {
            const std::string pad = Str(a, 0), text = Str(a, 1);
            const int length = a.Values[2].ToInt32();
            // The padded text is measured before it is made.
            if (!pad.empty() && length > 0) {
                std::size_t first = 0;
                platform::NextUtf8CodePoint(pad, first);
                // An upper bound in bytes: it counts length pad characters although the text fills
                // some of those places. For "0", "7" and 3 it checks 4 bytes while the result has
                // 3.
                In.CheckTextSize(text.size() + static_cast<std::size_t>(length) * first);
            }
            v = LoadChar(pad, text, length);
        },
        nullptr);
    In.RegisterGlobalFunction(
        "Zaokraglij", platform::varDouble,
        {platform::varDouble, platform::varDouble, platform::varByte, platform::varBoolean},
        [](Variant& v, A& a) {
            v = Zaokraglij(a.Values[0].ToDouble(), a.Values[1].ToDouble(), a.Values[2].ToInt32(),
                           a.Values[3].ToBool());
        },
        nullptr);
    In.RegisterGlobalFunction(
        "IleSlow", I, {S}, [](Variant& v, A& a) { v = IleSlow(Str(a, 0)); }, nullptr);
    In.RegisterGlobalFunction(
        "DajSlowa", S, {S, WordArray},
        [](Variant& v, A& a) { v = DajSlowa(Str(a, 0), WordNumbers(a.Values[1])); }, nullptr);
    In.RegisterGlobalFunction(
        "DajBezSlow", S, {S, WordArray},
        [](Variant& v, A& a) { v = DajBezSlow(Str(a, 0), WordNumbers(a.Values[1])); }, nullptr);
    In.RegisterFunction(
        "Komunikat", S, {S},
        [Inform = std::move(Inform)](Variant& v, A& a) {
            // The message goes to the caller's handler when there is one, and to a message box
            // only without it. The script gets its own text back either way.
            const std::string text = Str(a, 0);
            if (Inform)
                Inform(text);
            else
                lib::ShowMessageBox(text, "Informacja",
                                    platform::ui::kMbOk | platform::ui::kMbIconInformation);
            v = text;
        },
        nullptr);
    In.RegisterGlobalFunction(
        "UpperCase", S, {S}, [](Variant& v, A& a) { v = platform::AnsiUpperCase(Str(a, 0)); },
        nullptr);
    In.RegisterGlobalFunction(
        "LowerCase", S, {S}, [](Variant& v, A& a) { v = platform::AnsiLowerCase(Str(a, 0)); },
        nullptr);
    // Counts characters like Pos and Copy, so a script can step from 1 to Length and take one
    // character at a time with Copy.
    In.RegisterGlobalFunction(
        "Length", I, {S},
        [](Variant& v, A& a) { v = static_cast<std::int32_t>(ToChars(Str(a, 0)).size()); },
        nullptr);
}

}  // namespace qo::formmodel
