// Greedy LZ compression in the games' format: groups of a flag byte and up
// to eight tokens; a set flag bit is a two-byte reference (13 bits distance
// - 1, 3 bits length - 3), a clear bit a literal.
#include <array>

#include "gamefile_builder.h"

namespace quelbix::builder {
namespace {

// The largest distance whose value minus one still fits the 13 bits of a reference (0 to 8191).
constexpr std::size_t max_distance = 8192;
constexpr std::size_t min_match = 3;
// 3 bits of length minus 3 give lengths 3 to 10.
constexpr std::size_t max_match = 10;
// Bounds how many earlier positions with the same hash are tried per byte, trading ratio for
// speed.
constexpr int chain_depth = 32;
constexpr std::size_t hash_bits = 15;

std::size_t hash3(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    // Multiplicative hash of the next three bytes; the top 15 bits of the product pick one of
    // 32768 buckets.
    return (v * 2654435761u) >> (32 - hash_bits);
}

// Appends tokens to the output, opening a new flag byte before every eighth token. bit_ starts at
// 7 and flag_pos_ at npos so the first token opens a group at bit 0.
class GroupWriter {
public:
    explicit GroupWriter(std::vector<uint8_t>& out) : out_(out) {}
    void literal(uint8_t byte) {
        begin_token();
        out_.push_back(byte);
    }
    void reference(std::size_t distance, std::size_t length) {
        begin_token();
        out_[flag_pos_] |= static_cast<uint8_t>(1u << bit_);
        // Distance 5 and length 4 give 4 | (1 << 13) = 0x2004, written low byte first as 0x04
        // 0x20.
        const unsigned word = static_cast<unsigned>((distance - 1) | ((length - 3) << 13));
        out_.push_back(static_cast<uint8_t>(word));
        out_.push_back(static_cast<uint8_t>(word >> 8));
    }

private:
    void begin_token() {
        // Either test opens a group: the first token finds no flag byte yet, and a ninth token
        // pushes bit_ to 8. An empty input therefore yields an empty output with no flag byte.
        if (++bit_ == 8 || flag_pos_ == npos) {
            flag_pos_ = out_.size();
            out_.push_back(0);
            bit_ = 0;
        }
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<uint8_t>& out_;
    std::size_t flag_pos_ = npos;
    int bit_ = 7;
};

}  // namespace

std::vector<uint8_t> lz_compress(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 4 + 16);
    GroupWriter writer(out);
    // head holds the latest position per hash and previous links each position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<int64_t> head(std::size_t(1) << hash_bits, -1);
    std::vector<int64_t> previous(data.size(), -1);
    const uint8_t* bytes = data.data();
    const std::size_t size = data.size();

    auto insert = [&](std::size_t pos) {
        // The last two positions are never hashed, since hash3 reads three bytes.
        if (pos + min_match > size) return;
        const std::size_t h = hash3(bytes + pos);
        previous[pos] = head[h];
        head[h] = static_cast<int64_t>(pos);
    };

    std::size_t pos = 0;
    while (pos < size) {
        std::size_t best_length = 0, best_distance = 0;
        if (pos + min_match <= size) {
            int64_t candidate = head[hash3(bytes + pos)];
            for (int depth = 0; depth < chain_depth && candidate >= 0; ++depth) {
                const std::size_t distance = pos - static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so distances only grow and the first one past
                // the window ends the search.
                if (distance > max_distance) break;
                std::size_t length = 0;
                const std::size_t limit = std::min(max_match, size - pos);
                // Overlapping matches are fine: the expander copies byte by byte.
                while (length < limit && bytes[candidate + length] == bytes[pos + length]) ++length;
                if (length > best_length) {
                    best_length = length;
                    best_distance = distance;
                    if (length == max_match) break;
                }
                candidate = previous[static_cast<std::size_t>(candidate)];
            }
        }
        if (best_length >= min_match) {
            writer.reference(best_distance, best_length);
            // Every position a reference covers is inserted, so later matches can start inside it.
            for (std::size_t i = 0; i < best_length; ++i) insert(pos + i);
            pos += best_length;
        } else {
            writer.literal(bytes[pos]);
            insert(pos);
            ++pos;
        }
    }
    return out;
}

}  // namespace quelbix::builder
