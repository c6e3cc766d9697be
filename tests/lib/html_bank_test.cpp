/*
 * Checks that a bank hands out the lines under a # header as one text, whatever the case of the
 * name, and tells its listeners about changes. Sections that are empty, missing or named END all
 * come back as an empty string, so a caller can't tell them apart.
 */
#include "lib/html_bank.h"

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

platform::StringList Lines(const std::string& text) {
    platform::StringList lines;
    lines.SetText(text);
    return lines;
}

TEST(HTMLBankTest, SectionsByHeaderInAnyCase) {
    THTMLBank bank;
    const platform::StringList text = Lines(
        "przed\n#Wstep\n<p>a</p>\n<p>b</p>\n#Pusta\n#wstep\ndruga\n#END\npo\n#Ostatnia\nkoniec");
    bank.SetText(&text);
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"WSTEP", "<p>a</p>\n<p>b</p>"},  // the first header of a name counts
        {"wStEp", "<p>a</p>\n<p>b</p>"}, {"Pusta", ""}, {"END", ""},
        {"ostatnia", "koniec"},          {"brak", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(bank.GetSection(c.name), c.text) << c.name;
}

TEST(HTMLBankTest, ListenersHearOfRealChangesOnly) {
    THTMLBank bank;
    int a = 0, b = 0;
    bank.AddChangeEvent({&a, [&](THTMLBank&) { ++a; }, {}});
    bank.AddChangeEvent({&b, [&](THTMLBank&) { ++b; }, {}});
    bank.SetText(nullptr);  // empty already
    const platform::StringList text = Lines("#A\nx");
    bank.SetText(&text);
    // Setting equal text again must notify nobody: a stays at 1, and b reaches 2 only through the
    // later clear.
    bank.SetText(&text);
    EXPECT_EQ(a, 1);
    bank.RemoveChangeEvent(&a);
    bank.SetText(nullptr);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(bank.GetSection("A"), "");
}

}  // namespace
}  // namespace qo::lib
