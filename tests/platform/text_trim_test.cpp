#include "platform/text_trim.h"

#include <string>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(TextTrim, TrimLeftRight) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string both;
        std::string left;
        std::string right;
    };
    const Case cases[] = {
        {" \t Kod \r\n", "Kod", "Kod \r\n", " \t Kod"},
        {"  a  b  ", "a  b", "a  b  ", "  a  b"},
        // Every control character goes, NUL included.
        {"\0\x01 x \x1f\0"s, "x", "x \x1f\0"s, "\0\x01 x"s},
        // A no-break space and other UTF-8 bytes above 0x7f stay.
        {"\u00A0żółw\u00A0 ", "\u00A0żółw\u00A0", "\u00A0żółw\u00A0 ", "\u00A0żółw\u00A0"},
        {" \n\t ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.text), c.both) << c.text;
        EXPECT_EQ(TrimLeft(c.text), c.left) << c.text;
        EXPECT_EQ(TrimRight(c.text), c.right) << c.text;
    }
}

}  // namespace
}  // namespace qo::platform
