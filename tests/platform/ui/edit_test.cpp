#include <gtest/gtest.h>

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/headless.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
namespace {

TEST(EditTyping, CharactersReplaceTheSelection) {
    struct Case {
        const char* name;
        const char* before;
        int sel_start;
        int sel_length;
        std::string typed;
        const char* after;
    };
    const Case cases[] = {
        {"Polish letters at the end", "", 0, 0, "zażółć", "zażółć"},
        {"insert inside", "ab", 1, 0, "\xC5\x82",
         "a\xC5\x82"
         "b"},
        {"selection replaced", "kwota", 1, 3, "rt", "krta"},
        {"backspace takes a whole letter", "\xC5\xBC\xC3\xB3", 4, 0, "\b", "\xC5\xBC"},
        {"backspace at the start", "ab", 0, 0, "\b", "ab"},
        {"backspace removes the selection", "abcd", 1, 2, "\b", "ad"},
        {"stray byte becomes the replacement character", "", 0, 0,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    HeadlessBackend ui;
    Window window("TEdit");
    Edit& edit = window.Add<Edit>("e_Tekst");
    for (const Case& c : cases) {
        edit.SetTextSilently(c.before);
        edit.sel_start = c.sel_start;
        edit.sel_length = c.sel_length;
        edit.Type(c.typed);
        EXPECT_EQ(edit.Text(), c.after) << c.name;
    }
}

TEST(EditTyping, KeyPressSeesCodePointsAndMaySwallowThem) {
    HeadlessBackend ui;
    Window window("TEdit");
    Edit& edit = window.Add<Edit>("e_Kwota");
    std::u32string seen;
    edit.on_key_press = [&seen](Edit&, char32_t& ch) {
        seen += ch;
        if (ch == U'x') ch = 0;
    };
    edit.Type("1x\xC4\x85");
    EXPECT_EQ(seen, U"1x\u0105");
    EXPECT_EQ(edit.Text(), "1\xC4\x85");
}

}  // namespace
}  // namespace qo::platform::ui
