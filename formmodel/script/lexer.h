#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qo::formmodel::script {

enum class Tok {
    End,
    Identifier,
    Integer,
    Real,
    String,
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Assign,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Dot,
    DotDot,
    // keywords
    KwAnd,
    KwArray,
    KwBegin,
    KwBreak,
    KwCase,
    KwClass,
    KwConst,
    KwContinue,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwExit,
    KwFinally,
    KwFor,
    KwFunction,
    KwGoto,
    KwIf,
    KwIn,
    KwMod,
    KwNot,
    KwOf,
    KwOr,
    KwProcedure,
    KwRaise,
    KwRepeat,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwUnit,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
};

struct Token {
    Tok kind = Tok::End;
    // Identifier: the name as written; String: the literal's UTF-8 value.
    std::string text;
    // Identifier: the name upper-cased (ASCII), the key names are compared by.
    std::string upper;
    std::int64_t integer = 0;
    double real = 0;
    int line = 1;
    int column = 1;
};

// Longest string literal accepted; a longer one is refused instead of filling memory.
inline constexpr std::size_t kMaxLiteralLength = 1 << 20;

// Splits script source into tokens. Errors raise CompileError with the unit name and position.
class Lexer {
public:
    Lexer(std::string_view source, std::string_view unitName, int firstLine = 1);

    // Reads the next token into `token` (Tok::End at the end of the source).
    void Next(Token& token);

    [[noreturn]] void Fail(int line, int column, const std::string& message) const;

private:
    void SkipBlanksAndComments();
    void ReadNumber(Token& token);
    void ReadHexNumber(Token& token);
    void ReadStringLiteral(Token& token);
    void ReadIdentifier(Token& token);
    char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
    }
    void Advance();

    std::string_view src_;
    std::string_view unit_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::size_t lineStart_ = 0;
};

// Text of a token kind for error messages ("';'", "BEGIN", "identyfikator").
std::string TokenName(Tok kind);

}  // namespace qo::formmodel::script
