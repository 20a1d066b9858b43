// What the drivers' and the teams' standings share: a competitor's record
// as the tie-breaks read it, and the ordering of such records. Private to
// season/.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "season/standings.h"

namespace quelbix {

struct TieRecord {
    Points total;
    std::vector<int> finishes;   // finishes[p - 1]: how many results in position p
    int best_position = 0;       // 0: no result
    std::string_view best_date;  // closing time of the latest event with best_position

    void add_finish(int position, std::string_view date);
};

struct RankedRow {
    std::size_t index = 0;  // into the records
    int position = 0;
    Separation separation = Separation::first;
};

// The records at `listing` (indices, in the order that shared places keep),
// best first: by total, then by each step of `steps`; numbered from 1 with
// shared places alike.
std::vector<RankedRow> rank_records(std::span<const TieRecord> records, std::vector<std::size_t> listing,
                                    std::span<const TieBreak> steps);

}  // namespace quelbix
