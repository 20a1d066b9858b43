// The games' LZ expansion, and the builder's compressor read back by it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "container/lz_expand.h"
#include "gamefile_builder.h"

namespace quelbix {
namespace {

std::vector<uint8_t> expand(const std::vector<uint8_t>& in) {
    const int64_t count = lz_expand(in.data(), nullptr, static_cast<int64_t>(in.size()));
    std::vector<uint8_t> out(static_cast<std::size_t>(count));
    EXPECT_EQ(lz_expand(in.data(), out.data(), static_cast<int64_t>(in.size())), count);
    return out;
}

TEST(LzExpand, EightLiterals) {
    EXPECT_EQ(expand({0x00, 1, 2, 3, 4, 5, 6, 7, 8}), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LzExpand, OverlappingReferenceRepeatsThePattern) {
    // A literal, then distance 1, length 4.
    EXPECT_EQ(expand({0x02, 0x58, 0x00, 0x20}), (std::vector<uint8_t>(5, 0x58)));
    // Two literals, then distance 2, length 10 (w = 0xE001).
    EXPECT_EQ(expand({0x04, 'a', 'b', 0x01, 0xE0}),
              (std::vector<uint8_t>{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}));
}

// Damaged streams end the expansion where the damage starts, in the counting
// pass as in the writing pass.
TEST(LzExpand, DamagedStreamsEndTheExpansion) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        std::size_t expected;
    };
    const Case cases[] = {
        {"reference before any output", {0x01, 0x00, 0x00}, 0},
        {"distance past the output", {0x02, 0x41, 0x01, 0x00}, 1},
        {"reference cut after its first byte", {0x02, 0x41, 0x00}, 1},
        {"flag byte with no tokens", {0x00}, 0},
        {"group cut after some literals", {0x00, 1, 2}, 2},
        {"second group", {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x07, 0x00}, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.in).size(), c.expected) << c.what;
}

TEST(LzExpand, ReadsBackTheBuildersCompressor) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(100000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (i / 3000) % 2 ? static_cast<uint8_t>(random() % 4) : static_cast<uint8_t>(i % 251);
    data.resize(data.size() + 20000, 0);
    const std::vector<uint8_t> packed = builder::lz_compress(data);
    EXPECT_LT(packed.size(), data.size() / 2);
    EXPECT_EQ(expand(packed), data);
    EXPECT_TRUE(expand(builder::lz_compress({})).empty());
}

}  // namespace
}  // namespace quelbix
