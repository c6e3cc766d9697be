/*
 * Checks how script source text is cut into tokens and which compile errors bad text raises. The
 * Lex helper runs one Lexer over a source up to its end token and hands back the tokens before it,
 * so tests compare kinds, texts, numbers and positions by index. Errors are not caught in Lex:
 * they pass through to the test for bad input, which compares the full message, including unit
 * name, line and column.
 */
#include "formmodel/script/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formmodel/script/script_error.h"

namespace qo::formmodel::script {
namespace {

std::vector<Token> Lex(std::string_view source) {
    Lexer lexer(source, "U");
    std::vector<Token> tokens;
    for (;;) {
        Token t;
        lexer.Next(t);
        // The end token is dropped, so expected counts cover real tokens: the source '' gives 1,
        // not 2.
        if (t.kind == Tok::End) return tokens;
        tokens.push_back(t);
    }
}

TEST(ScriptLexerTest, LiteralsAndNames) {
    struct Case {
        const char* name;
        const char* source;
        Tok kind;
        std::string text;
        std::int64_t integer;
        double real;
    };
    // Text is expected as UTF-8. Code 185 is read through Windows-1250 and becomes the two bytes
    // C4 85, while $0142 is 322, too large for a single-byte code, and is taken as a Unicode
    // number. 2147483648 is one above the largest 32-bit signed integer, so the value must be held
    // in 64 bits.
    const Case cases[] = {
        {"quote doubled", "'it''s'", Tok::String, "it's", 0, 0},
        {"adjacent literals joined", "'a'#13#10'b'", Tok::String, "a\r\nb", 0, 0},
        {"hex char code", "#$41#66", Tok::String, "AB", 0, 0},
        {"Windows-1250 char code", "#185", Tok::String, "\xC4\x85", 0, 0},  // ą
        {"Unicode char code", "#$0142", Tok::String, "\xC5\x82", 0, 0},     // ł
        {"empty string", "''", Tok::String, "", 0, 0},
        {"integer", "2147483648", Tok::Integer, "", 2147483648LL, 0},
        {"hex integer", "$FF", Tok::Integer, "", 255, 0},
        {"real with point", "12.25", Tok::Real, "", 0, 12.25},
        {"real with exponent", "1.5e2", Tok::Real, "", 0, 150},
        {"identifier keeps spelling", "Kwota_1", Tok::Identifier, "Kwota_1", 0, 0},
        {"keyword any case", "bEgIn", Tok::KwBegin, "bEgIn", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<Token> tokens = Lex(c.source);
        // Must be an ASSERT, since the checks below index tokens[0]; a wrong count ends the whole
        // test.
        ASSERT_EQ(tokens.size(), 1u) << c.name;
        EXPECT_EQ(tokens[0].kind, c.kind) << c.name;
        // Compared for numbers too, whose rows expect the text to stay empty.
        EXPECT_EQ(tokens[0].text, c.text) << c.name;
        if (c.kind == Tok::Integer) {
            EXPECT_EQ(tokens[0].integer, c.integer) << c.name;
        }
        if (c.kind == Tok::Real) {
            EXPECT_DOUBLE_EQ(tokens[0].real, c.real) << c.name;
        }
    }
}

TEST(ScriptLexerTest, CommentsRangesAndPositions) {
    std::vector<Token> t = Lex("{ a } x (* b\n *) 1..5 // c\n :=");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].upper, "X");
    EXPECT_EQ(t[1].kind, Tok::Integer);  // "1." is not a real before ".."
    EXPECT_EQ(t[2].kind, Tok::DotDot);
    EXPECT_EQ(t[3].integer, 5);
    EXPECT_EQ(t[4].kind, Tok::Assign);
    EXPECT_EQ(t[4].line, 3);
    EXPECT_EQ(t[4].column, 2);
}

TEST(ScriptLexerTest, SymbolsTakeTheLongestMatch) {
    // Written without blanks, so each two-character symbol must win over its first character.
    const std::vector<Tok> expected = {
        Tok::NotEqual, Tok::LessEqual,  Tok::Less,     Tok::Identifier, Tok::GreaterEqual,
        Tok::Greater,  Tok::Assign,     Tok::Colon,    Tok::Identifier, Tok::DotDot,
        Tok::Dot,      Tok::Identifier, Tok::Plus,     Tok::Minus,      Tok::Star,
        Tok::Slash,    Tok::Equal,      Tok::LParen,   Tok::RParen,     Tok::LBracket,
        Tok::RBracket, Tok::Comma,      Tok::Semicolon};
    std::vector<Tok> kinds;
    // Three dots in a row are read from the left, so b...c gives DotDot and then Dot.
    for (const Token& t : Lex("<><=<a>=>:=:b...c+-*/=()[],;")) kinds.push_back(t.kind);
    EXPECT_EQ(kinds, expected);
}

TEST(ScriptLexerTest, Errors) {
    struct Case {
        const char* name;
        std::string source;
        const char* message;
    };
    // Positions name the start of the offending token, not the place where reading stopped: in x
    // := 'abc the quote opens at column 6.
    const Case cases[] = {
        {"unterminated string", "x := 'abc", "U (1:6): niezakończony tekst"},
        {"string across lines", "'ab\ncd'", "U (1:1): niezakończony tekst"},
        {"unterminated comment", "x { never closed", "U (1:3): niezakończony komentarz"},
        {"bad character", "a ? b", "U (1:3): niedozwolony znak '?'"},
        {"integer too large", "99999999999999999999", "U (1:1): liczba poza zakresem"},
        {"digits run into letters", "12abc", "U (1:1): nieprawidłowa liczba"},
        {"huge literal", "'" + std::string(kMaxLiteralLength + 1, 'x') + "'",
         "U (1:1): tekst dłuższy niż 1048576 znaków"},
    };
    for (const Case& c : cases) {
        try {
            Lex(c.source);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CompileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

}  // namespace
}  // namespace qo::formmodel::script
