/*
 * Reads the player's driver aids F1 to F8 from the game data. aid_words takes the "on" word from a
 * state block (block 1 for hotlaps, block 0 otherwise), adds F8 from the player's car record, and
 * pairs it with the "confirmed" word from the fixed area; aid_state then sorts each aid by those
 * two bits. find_aid_records locates the array of aid snapshots, and aid_changed scans it for a
 * record missing an aid's bit.
 */
#include "state/driver_aids.h"

#include "state/controller_layout.h"

namespace quelbix {
namespace {

namespace aids = layout::aids;

// Row i of aid_bits describes aid index i, so F1 is row 0 and F8 is row 7.
struct AidBits {
    uint16_t word;   // bit in aids_on and aids_confirmed
    uint8_t record;  // bit in byte 1 of an aid record; 0: not recorded
};

// clang-format off
constexpr AidBits aid_bits[8] = {
    {0x0001, 0x80},  // F1 auto brake
    {0x0002, 0x40},  // F2 auto gear
    {0x0004, 0x20},  // F3 spin recovery
    {0x0008, 0x10},  // F4 indestructible
    {0x0100, 0x00},  // F5 best line
    {0x0200, 0x00},  // F6 best gear
    {0x0010, 0x01},  // F7 throttle help
    {0x0020, 0x08},  // F8 steering help
};
// clang-format on

constexpr uint8_t car_steering_help = 0x20;

// Guards the indexing of the five-entry per-version arrays hotlap_records_at and
// saved_game_records_at by f.version.
bool known_version(const GameFile& f) { return f.version >= 0 && f.version < game_version_count; }

}  // namespace

int aid_record_size(const GameFile& f) { return f.version < 3 ? 7 : 8; }

AidRecordSpan aid_record_span(const GameFile& f) {
    AidRecordSpan span;
    if (!known_version(f)) return span;
    // A hotlap stores its own bounds. For example, lo 1000 and hi 1700 give 700 bytes of records,
    // starting 8 bytes after p.
    if (hotlap_flag(f)) {
        const int64_t p = aids::hotlap_records_at[f.version];
        const uint32_t lo = game_data(f).u32(p);
        const uint32_t hi = game_data(f).u32(p + 4);
        // Bounds the wrong way round describe no records.
        if (hi < lo) return span;
        span.start = p + aids::hotlap_records_skip;
        span.length = int64_t(hi) - int64_t(lo);
    } else {
        // Here -1 stands for GP3 2.00 and GP4, whose saved games keep no records.
        const int32_t p = aids::saved_game_records_at[f.version];
        if (p < 0) return span;
        span.start = p;
        span.length = aids::saved_game_records_length;
    }
    return span;
}

AidRecords find_aid_records(const GameFile& f) {
    AidRecords records;
    records.span = aid_record_span(f);
    if (!records.span.exists()) return records;
    // A span running past the data keeps start at -1 and count at 0, so callers read nothing; only
    // `span` records where the file put it.
    if (records.span.start + records.span.length > f.data_length) {
        records.beyond_data = true;
        return records;
    }
    records.start = records.span.start;
    // For example, 3920 bytes of 7-byte records give 560 records; a trailing partial record is
    // dropped.
    records.count = static_cast<int>(records.span.length / aid_record_size(f));
    return records;
}

const char* aid_state_text(AidState state) {
    switch (state) {
        case AidState::on: return "on";
        case AidState::unconfirmed: return "on?";
        case AidState::off: return "off";
        case AidState::unset: break;
    }
    return "---";
}

AidWords aid_words(const GameFile& f, CarRecord player) {
    AidWords words;
    // block_address turns block 1 into block 0 for single-block file types.
    const int block = hotlap_flag(f) ? 1 : 0;
    words.on = game_data(f).u16(block_address(f, block, aids::aids_on.at(group_of(f))));
    // A player with no record reads 0 here, so only the word counts. Otherwise flag 0x20 also
    // turns on bit 0x0020 (F8).
    if (car_u8(f, player, layout::controller::aid_flags) & car_steering_help) words.on |= aid_bits[7].word;
    words.confirmed = game_data(f).u16(aids::aids_confirmed.at(group_of(f)));
    return words;
}

// On and confirmed gives on, on alone gives unconfirmed, confirmed alone gives off, and neither
// gives unset.
AidState aid_state(const AidWords& words, int aid) {
    if (aid < 0 || aid > 7) return AidState::unset;
    const bool on = words.on & aid_bits[aid].word;
    const bool confirmed = words.confirmed & aid_bits[aid].word;
    if (on) return confirmed ? AidState::on : AidState::unconfirmed;
    return confirmed ? AidState::off : AidState::unset;
}

bool aid_changed(const GameFile& f, int64_t records, int count, int aid) {
    if (aid < 0 || aid > 7 || records < 0) return false;
    const uint8_t bit = aid_bits[aid].record;
    // F5 and F6 carry record bit 0, so they never count as changed.
    if (bit == 0) return false;
    const int size = aid_record_size(f);
    for (int i = 0; i < count; ++i) {
        // A single record without the bit marks the aid as changed. A count of 0 gives false, and
        // a negative start was rejected above.
        if (!(game_data(f).u8(records + int64_t(i) * size + aids::record_aid_byte) & bit)) return true;
    }
    return false;
}

}  // namespace quelbix
