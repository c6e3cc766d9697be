#include "lib/crc32.h"

#include <sstream>

#include <gtest/gtest.h>

namespace qo::lib {
namespace {

TEST(TCRC32Test, KnownVectors) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"empty leaves the register as cleared", "", 0xFFFFFFFFu},
        {"abc is the complement of 352441C2", "abc", 0xCADBBE3Du},
        {"check string", "123456789", ~0xCBF43926u},
        {"one zero byte", std::string(1, '\0'), ~0xD202EF8Du},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCRC32::Of(c.bytes), c.crc) << c.name;
        TCRC32 split;
        const std::size_t half = c.bytes.size() / 2;
        split.Update(std::string_view(c.bytes).substr(0, half));
        split.Update(std::string_view(c.bytes).substr(half));
        EXPECT_EQ(split.CRC(), c.crc) << c.name << " (in two pieces)";
    }
}

TEST(TCRC32Test, StreamFoldsFromCurrentPositionAndClearRestarts) {
    std::istringstream stream("xx123456789");
    stream.seekg(2);
    TCRC32 crc;
    crc.Update(stream);
    EXPECT_EQ(crc.CRC(), ~0xCBF43926u);
    crc.Clear();
    EXPECT_EQ(crc.CRCValue, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qo::lib
