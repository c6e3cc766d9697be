/*
 * Checks the two text functions behind the outbox viewers, one that turns text into HTML and one
 * that breaks long lines. Each test runs a table of inputs and exact results, and a failure prints
 * the name of its case.
 */
#include "EDeklaracje/outbox_html.h"

#include <string>

#include <gtest/gtest.h>

namespace qo::edeklaracje {
namespace {

TEST(OutboxHtmlTest, EscapesForTheViewers) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Two different break characters side by side count as one break, two equal ones as two. In a
    // run of blanks each becomes &nbsp;, while a single blank stays so that lines can still wrap.
    // Numbers that give no usable character, such as 0 or 99999999, are left as written.
    const Case cases[] = {
        {"tags", "<a>1</a>", "&lt;a&gt;1&lt;/a&gt;"},
        {"every kind of line break is one <br>", "a\rb\nc\r\nd\n\re", "a<br>b<br>c<br>d<br>e"},
        {"two breaks of one kind are two", "a\n\nb\r\rc", "a<br><br>b<br><br>c"},
        {"a run of blanks", "a   b c", "a&nbsp;&nbsp;&nbsp;b c"},
        {"decimal and hex references become characters", "&#261;&#x142;&#X17A;", "ąłź"},
        {"a reference to a tag character stays escaped", "&#60;b&#x3E;", "&lt;b&gt;"},
        {"named references and broken ones stay", "&amp; &#; &#12 &#x; &#0; &#99999999;",
         "&amp; &#; &#12 &#x; &#0; &#99999999;"},
        {"a reference at the end without its semicolon", "x&#26", "x&#26"},
        {"UTF-8 passes unchanged", "Łódź", "Łódź"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeHTML(c.text), c.expected) << c.name;
}

TEST(OutboxHtmlTest, BreaksLongLinesOutsideReferences) {
    const std::string a250(250, 'a');
    const std::string ref = "&#261;";
    struct Case {
        const char* name;
        std::string text;
        std::size_t after;
        std::size_t limit;
        std::string expected;
    };
    // after is where a line is broken, and limit is how far the break may move to keep a reference
    // whole. With 247 letters and the six characters of &#261;, position 250 falls inside the
    // reference, so the break moves to 253. Digits carry too: 248 letters and 60 nines break at
    // 300, leaving 8 nines. Equal values, as for Base64, leave no room to move.
    const Case cases[] = {
        {"a line of exactly the length stays", a250, 250, 300, a250},
        {"one character more is broken off", a250 + "b", 250, 300, a250 + "\nb"},
        {"each line is counted from its own start", "x\r\n" + a250 + "b", 250, 300,
         "x\r\n" + a250 + "\nb"},
        {"a reference across the break is carried to its end", std::string(247, 'a') + ref + "bc",
         250, 300, std::string(247, 'a') + ref + "\nbc"},
        {"a reference just after the break is not carried", a250 + ref, 250, 300,
         a250 + "\n" + ref},
        {"carrying stops at the limit", std::string(248, 'a') + std::string(60, '9'), 250, 300,
         std::string(248, 'a') + std::string(52, '9') + "\n" + std::string(8, '9')},
        {"Polish letters count once and carry", std::string(249, 'a') + "ąę" + "z", 250, 300,
         std::string(249, 'a') + "ąę\nz"},
        {"Base64 is cut every 200 characters", std::string(401, 'Q'), 200, 200,
         std::string(200, 'Q') + "\n" + std::string(200, 'Q') + "\nQ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakLongLines(c.text, c.after, c.limit), c.expected) << c.name;
}

}  // namespace
}  // namespace qo::edeklaracje
