/*
 * Orders competitors' tie records for both the driver and the team tables. add_finish counts each
 * record's finishes per position and keeps its best position with the latest date it was reached.
 * rank_records stable-sorts a list of indices by total, highest first, then by each tie-break step
 * in turn. It then numbers the rows, gives an equal position to rows that nothing separates, and
 * records which criterion first split each row from the row above.
 */
#include "season/standings_order.h"

#include <algorithm>

namespace quelbix {
namespace {

// Below zero when `a` stands ahead of `b` by this step, above when behind,
// zero when the step does not separate them.
int compare_by(TieBreak step, const TieRecord& a, const TieRecord& b) {
    switch (step) {
        case TieBreak::count_back: {
            // Missing counts read as 0. For a with finishes {1,0,2} and b with {1,1}, the second
            // places decide: a has 0 and b has 1, so the result is 1 and b stands ahead.
            const std::size_t longest = std::max(a.finishes.size(), b.finishes.size());
            for (std::size_t p = 0; p < longest; ++p) {
                const int in_a = p < a.finishes.size() ? a.finishes[p] : 0;
                const int in_b = p < b.finishes.size() ? b.finishes[p] : 0;
                if (in_a != in_b) return in_a > in_b ? -1 : 1;
            }
            return 0;
        }
        case TieBreak::latest_best_result:
            // The dates share one fixed form, so their text orders them.
            if (a.best_date == b.best_date) return 0;
            // The later date stands ahead.
            return a.best_date > b.best_date ? -1 : 1;
    }
    return 0;
}

Separation separation_of(TieBreak step) {
    switch (step) {
        case TieBreak::count_back: return Separation::count_back;
        case TieBreak::latest_best_result: return Separation::latest_best_result;
    }
    return Separation::shared;
}

}  // namespace

void TieRecord::add_finish(int position, std::string_view date) {
    // Positions below 1 are ignored, so 0 (not started) adds nothing.
    if (position < 1) return;
    // The vector grows to cover this position: adding position 3 to an empty record gives {0,0,1}.
    if (finishes.size() < static_cast<std::size_t>(position)) finishes.resize(static_cast<std::size_t>(position));
    ++finishes[static_cast<std::size_t>(position - 1)];
    // Among events with the best position, the latest date is kept, compared as text in the fixed
    // UTC form. best_date is a view, so the date's text must outlive the record.
    if (best_position == 0 || position < best_position) {
        best_position = position;
        best_date = date;
    } else if (position == best_position && date > best_date) {
        best_date = date;
    }
}

std::vector<RankedRow> rank_records(std::span<const TieRecord> records, std::vector<std::size_t> listing,
                                    std::span<const TieBreak> steps) {
    // Rows that compare equal keep their order in listing.
    std::stable_sort(listing.begin(), listing.end(), [&](std::size_t a, std::size_t b) {
        if (records[a].total != records[b].total) return records[a].total > records[b].total;
        for (TieBreak step : steps)
            if (int order = compare_by(step, records[a], records[b]); order != 0) return order < 0;
        return false;
    });

    std::vector<RankedRow> rows;
    rows.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        // A row's position is its place in the list, counted from 1, unless it shares the place
        // above.
        RankedRow row{listing[i], static_cast<int>(i + 1), Separation::first};
        if (i > 0) {
            const TieRecord& above = records[listing[i - 1]];
            const TieRecord& here = records[listing[i]];
            row.separation = Separation::shared;
            // The separation is the first criterion, in the order total and then each step, that
            // tells this row from the row above.
            if (above.total != here.total)
                row.separation = Separation::points;
            else
                for (TieBreak step : steps)
                    if (compare_by(step, above, here) != 0) {
                        row.separation = separation_of(step);
                        break;
                    }
            // A shared row copies the position above, while the next separated row takes i + 1,
            // which gives 1, 2, 2, 4.
            if (row.separation == Separation::shared) row.position = rows.back().position;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace quelbix
