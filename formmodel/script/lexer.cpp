#include "formmodel/script/lexer.h"

#include <array>
#include <charconv>
#include <string>

#include "formmodel/script/script_error.h"
#include "platform/codepage.h"

namespace qo::formmodel::script {
namespace {

struct Keyword {
    std::string_view name;
    Tok kind;
};

struct Symbol {
    std::string_view text;
    Tok kind;
};

// Two-character symbols come before the one-character symbols they begin with.
constexpr Symbol kSymbols[] = {
    {"<>", Tok::NotEqual}, {"<=", Tok::LessEqual}, {">=", Tok::GreaterEqual}, {":=", Tok::Assign},
    {"..", Tok::DotDot},   {"+", Tok::Plus},       {"-", Tok::Minus},         {"*", Tok::Star},
    {"/", Tok::Slash},     {"=", Tok::Equal},      {"(", Tok::LParen},        {")", Tok::RParen},
    {"[", Tok::LBracket},  {"]", Tok::RBracket},   {",", Tok::Comma},         {";", Tok::Semicolon},
    {"<", Tok::Less},      {">", Tok::Greater},    {":", Tok::Colon},         {".", Tok::Dot},
};

// Sorted by name for binary search.
constexpr std::array<Keyword, 41> kKeywords{{
    {"AND", Tok::KwAnd},       {"ARRAY", Tok::KwArray},
    {"BEGIN", Tok::KwBegin},   {"BREAK", Tok::KwBreak},
    {"CASE", Tok::KwCase},     {"CLASS", Tok::KwClass},
    {"CONST", Tok::KwConst},   {"CONTINUE", Tok::KwContinue},
    {"DIV", Tok::KwDiv},       {"DO", Tok::KwDo},
    {"DOWNTO", Tok::KwDownto}, {"ELSE", Tok::KwElse},
    {"END", Tok::KwEnd},       {"EXCEPT", Tok::KwExcept},
    {"EXIT", Tok::KwExit},     {"FINALLY", Tok::KwFinally},
    {"FOR", Tok::KwFor},       {"FUNCTION", Tok::KwFunction},
    {"GOTO", Tok::KwGoto},     {"IF", Tok::KwIf},
    {"IN", Tok::KwIn},         {"MOD", Tok::KwMod},
    {"NOT", Tok::KwNot},       {"OF", Tok::KwOf},
    {"OR", Tok::KwOr},         {"PROCEDURE", Tok::KwProcedure},
    {"RAISE", Tok::KwRaise},   {"REPEAT", Tok::KwRepeat},
    {"SHL", Tok::KwShl},       {"SHR", Tok::KwShr},
    {"THEN", Tok::KwThen},     {"TO", Tok::KwTo},
    {"TRY", Tok::KwTry},       {"UNIT", Tok::KwUnit},
    {"UNTIL", Tok::KwUntil},   {"USES", Tok::KwUses},
    {"VAR", Tok::KwVar},       {"WHILE", Tok::KwWhile},
    {"WITH", Tok::KwWith},     {"XOR", Tok::KwXor},
    {"~", Tok::End},  // sentinel, never matched by an identifier
}};

Tok KeywordKind(std::string_view upper) {
    std::size_t lo = 0, hi = kKeywords.size() - 1;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kKeywords[mid].name < upper) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return kKeywords[lo].name == upper ? kKeywords[lo].kind : Tok::Identifier;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A `#nn` character: codes up to 255 are Windows-1250 bytes, larger ones Unicode code points.
void AppendCharCode(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code <= 0xFF) {
        platform::AppendUtf8(out, platform::Cp1250ByteToChar(static_cast<unsigned char>(code)));
    } else {
        platform::AppendUtf8(out, code);
    }
}

}  // namespace

Lexer::Lexer(std::string_view source, std::string_view unitName, int firstLine)
    : src_(source), unit_(unitName), line_(firstLine) {}

void Lexer::Fail(int line, int column, const std::string& message) const {
    std::string text(unit_);
    text.append(" (").append(std::to_string(line)).append(":").append(std::to_string(column));
    text.append("): ").append(message);
    throw CompileError(text);
}

void Lexer::Advance() {
    if (src_[pos_] == '\n') {
        ++line_;
        lineStart_ = pos_ + 1;
    }
    ++pos_;
}

void Lexer::SkipBlanksAndComments() {
    while (pos_ < src_.size()) {
        char c = src_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            Advance();
        } else if (c == '/' && Peek(1) == '/') {
            while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
        } else if (c == '{' || (c == '(' && Peek(1) == '*')) {
            int line = line_;
            int column = static_cast<int>(pos_ - lineStart_) + 1;
            bool brace = c == '{';
            pos_ += brace ? 1 : 2;
            for (;;) {
                if (pos_ >= src_.size()) Fail(line, column, "niezakończony komentarz");
                if (brace ? src_[pos_] == '}' : (src_[pos_] == '*' && Peek(1) == ')')) {
                    pos_ += brace ? 1 : 2;
                    break;
                }
                Advance();
            }
        } else {
            break;
        }
    }
}

void Lexer::Next(Token& token) {
    SkipBlanksAndComments();
    token.line = line_;
    token.column = static_cast<int>(pos_ - lineStart_) + 1;
    token.text.clear();
    if (pos_ >= src_.size()) {
        token.kind = Tok::End;
        return;
    }
    char c = src_[pos_];
    if (IsIdentStart(c)) return ReadIdentifier(token);
    if (IsDigit(c)) return ReadNumber(token);
    if (c == '$') return ReadHexNumber(token);
    if (c == '\'' || c == '#') return ReadStringLiteral(token);
    for (const Symbol& symbol : kSymbols) {
        if (src_.substr(pos_, symbol.text.size()) == symbol.text) {
            pos_ += symbol.text.size();
            token.kind = symbol.kind;
            return;
        }
    }
    std::string message = "niedozwolony znak '";
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
        message += '#';
        message += std::to_string(static_cast<unsigned char>(c));
    } else {
        message += c;
    }
    message += '\'';
    Fail(token.line, token.column, message);
}

void Lexer::ReadIdentifier(Token& token) {
    std::size_t start = pos_;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
    token.text.assign(src_.substr(start, pos_ - start));
    token.upper = token.text;
    for (char& ch : token.upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    token.kind = KeywordKind(token.upper);
}

void Lexer::ReadNumber(Token& token) {
    std::size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    bool real = false;
    // "1..5" is a range: the dot belongs to "..", not to the number.
    if (Peek() == '.' && IsDigit(Peek(1))) {
        real = true;
        ++pos_;
        while (IsDigit(Peek())) ++pos_;
    }
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
        real = true;
        pos_ += 2;
        while (IsDigit(Peek())) ++pos_;
    }
    if (IsIdentStart(Peek())) Fail(token.line, token.column, "nieprawidłowa liczba");
    const char* first = src_.data() + start;
    const char* last = src_.data() + pos_;
    if (real) {
        auto [ptr, ec] = std::from_chars(first, last, token.real);
        if (ec != std::errc() || ptr != last)
            Fail(token.line, token.column, "liczba poza zakresem");
        token.kind = Tok::Real;
        return;
    }
    auto [ptr, ec] = std::from_chars(first, last, token.integer);
    if (ec != std::errc() || ptr != last) Fail(token.line, token.column, "liczba poza zakresem");
    token.kind = Tok::Integer;
}

void Lexer::ReadHexNumber(Token& token) {
    ++pos_;
    std::size_t start = pos_;
    while (HexValue(Peek()) >= 0) ++pos_;
    if (pos_ == start || IsIdentChar(Peek())) {
        Fail(token.line, token.column, "nieprawidłowa liczba szesnastkowa");
    }
    if (pos_ - start > 16) Fail(token.line, token.column, "liczba poza zakresem");
    std::uint64_t value = 0;
    for (std::size_t i = start; i < pos_; ++i) value = value * 16 + HexValue(src_[i]);
    token.integer = static_cast<std::int64_t>(value);
    token.kind = Tok::Integer;
}

void Lexer::ReadStringLiteral(Token& token) {
    token.kind = Tok::String;
    std::string& out = token.text;
    for (;;) {
        if (Peek() == '\'') {
            ++pos_;
            for (;;) {
                if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r') {
                    Fail(token.line, token.column, "niezakończony tekst");
                }
                if (src_[pos_] == '\'') {
                    if (Peek(1) != '\'') break;
                    ++pos_;
                }
                out.push_back(src_[pos_++]);
            }
            ++pos_;
        } else if (Peek() == '#') {
            ++pos_;
            std::uint32_t code = 0;
            bool any = false;
            if (Peek() == '$') {
                ++pos_;
                while (HexValue(Peek()) >= 0) {
                    code = code * 16 + HexValue(src_[pos_++]);
                    any = true;
                    if (code > 0x10FFFF) Fail(token.line, token.column, "kod znaku poza zakresem");
                }
            } else {
                while (IsDigit(Peek())) {
                    code = code * 10 + (src_[pos_++] - '0');
                    any = true;
                    if (code > 0x10FFFF) Fail(token.line, token.column, "kod znaku poza zakresem");
                }
            }
            if (!any) Fail(token.line, token.column, "nieprawidłowy kod znaku");
            AppendCharCode(out, code);
        } else {
            break;
        }
        if (out.size() > kMaxLiteralLength) {
            Fail(token.line, token.column,
                 "tekst dłuższy niż " + std::to_string(kMaxLiteralLength) + " znaków");
        }
    }
}

std::string TokenName(Tok kind) {
    switch (kind) {
        case Tok::End:
            return "koniec tekstu";
        case Tok::Identifier:
            return "identyfikator";
        case Tok::Integer:
        case Tok::Real:
            return "liczba";
        case Tok::String:
            return "tekst";
        case Tok::Plus:
            return "'+'";
        case Tok::Minus:
            return "'-'";
        case Tok::Star:
            return "'*'";
        case Tok::Slash:
            return "'/'";
        case Tok::Equal:
            return "'='";
        case Tok::NotEqual:
            return "'<>'";
        case Tok::Less:
            return "'<'";
        case Tok::Greater:
            return "'>'";
        case Tok::LessEqual:
            return "'<='";
        case Tok::GreaterEqual:
            return "'>='";
        case Tok::Assign:
            return "':='";
        case Tok::LParen:
            return "'('";
        case Tok::RParen:
            return "')'";
        case Tok::LBracket:
            return "'['";
        case Tok::RBracket:
            return "']'";
        case Tok::Comma:
            return "','";
        case Tok::Semicolon:
            return "';'";
        case Tok::Colon:
            return "':'";
        case Tok::Dot:
            return "'.'";
        case Tok::DotDot:
            return "'..'";
        default:
            break;
    }
    for (const Keyword& kw : kKeywords) {
        if (kw.kind == kind) return std::string(kw.name);
    }
    return "?";
}

}  // namespace qo::formmodel::script
