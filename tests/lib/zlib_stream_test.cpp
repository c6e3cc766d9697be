#include "lib/zlib_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace qo::lib {
namespace {

TEST(ZlibStream, InflateOutcomes) {
    const std::string text(200000, 'a');  // more than one inflated piece
    std::string packed;
    ASSERT_TRUE(DeflateBest(text, packed));
    struct Case {
        const char* name;
        std::string input;
        std::size_t cap;  // the sink refuses once more than this has come
        InflateOutcome outcome;
        const char* reason;  // nullptr: not looked at
    };
    const Case cases[] = {
        {"whole stream", packed, text.size(), InflateOutcome::Done, nullptr},
        {"bytes after the stream ignored", packed + "xyz", text.size(), InflateOutcome::Done,
         nullptr},
        {"cut short", packed.substr(0, packed.size() - 4), text.size(), InflateOutcome::Damaged,
         "unexpected end of data"},
        {"no zlib header", "not zlib", text.size(), InflateOutcome::Damaged,
         "incorrect header check"},
        {"sink refuses", packed, 1000, InflateOutcome::Refused, nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string reason;
        const InflateOutcome outcome = InflatePieces(
            c.input,
            [&](std::string_view piece) {
                if (out.size() + piece.size() > c.cap) return false;
                out.append(piece);
                return true;
            },
            &reason);
        EXPECT_EQ(outcome, c.outcome) << c.name;
        if (c.outcome == InflateOutcome::Done) {
            EXPECT_EQ(out, text) << c.name;
        }
        if (c.reason != nullptr) {
            EXPECT_EQ(reason, c.reason) << c.name;
        }
    }
}

}  // namespace
}  // namespace qo::lib
