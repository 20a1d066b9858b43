// The driver aids F1 to F8 of the player: which are on (the aid words) and
// which were switched during the session (the aid records, one snapshot of
// the aid bits per record).
#pragma once

#include <cstdint>

#include "container/game_file.h"
#include "state/game_state.h"

namespace quelbix {

// Size of one aid record: 7 bytes before GP4, 8 from GP4 on.
int aid_record_size(const GameFile& f);

// Where the file says its aid records lie, before any check; `start` is -1
// when the file has none. `length` may reach past the data.
struct AidRecordSpan {
    int64_t start = -1;
    int64_t length = 0;
    bool exists() const { return start >= 0; }
};
AidRecordSpan aid_record_span(const GameFile& f);

// The aid records as the report reads them: the first one's position and
// their count, or none. An array reaching past the data is taken as absent
// and marked `beyond_data`, with `span` saying where the file put it, for
// the report to name.
struct AidRecords {
    int64_t start = -1;
    int count = 0;
    bool beyond_data = false;
    AidRecordSpan span;
};
AidRecords find_aid_records(const GameFile& f);

enum class AidState { on, unconfirmed, off, unset };
const char* aid_state_text(AidState state);  // "on", "on?", "off", "---"

// The aid words as the report reads them for `player`.
struct AidWords {
    uint16_t on = 0;
    uint16_t confirmed = 0;
};
AidWords aid_words(const GameFile& f, CarRecord player);

// Aid index 0 to 7 (F1 to F8).
AidState aid_state(const AidWords& words, int aid);
// True when one of the `count` records at `records` lacks the aid's bit.
// F5 and F6 have no bit in the records and are never changed.
bool aid_changed(const GameFile& f, int64_t records, int count, int aid);

}  // namespace quelbix
