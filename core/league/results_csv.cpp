/*
 * Turns the standings into CSV text: a header row, then one row per ranked entry of each track in
 * order, every row ending in CRLF. Text cells are quoted; numbers are left bare.
 */
#include "league/results.h"
#include "league/results_text.h"

namespace quelbix {
namespace {

// A text cell: kept from being read as a formula, quoted, quotes doubled.
std::string text_cell(const std::string& text) {
    std::string cell = "\"";
    // A leading =, +, -, @, tab or carriage return gets an apostrophe inside the quotes so a
    // spreadsheet shows the cell as text: -1.5 is written "'-1.5".
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r'))
        cell += '\'';
    for (const char c : text) {
        // Each quote is doubled to stay inside the cell: a"b becomes "a""b".
        if (c == '"') cell += '"';
        cell += c;
    }
    return cell + "\"";
}

}  // namespace

std::string results_csv(const Standings& standings) {
    std::string csv = "track,position,driver,team,engine,car_nr,laptime,laptime_ms,gap_ms,gpx_version,file\r\n";
    for (const TrackStanding& track : standings.tracks) {
        for (const RankedEntry& r : track.ranked) {
            const RoundEntry& e = *r.entry;
            // An entry without a car number leaves that cell empty. rank_value is read without a
            // check, so each ranked entry must have one.
            csv += text_cell(track.track) + "," + std::to_string(r.position) + "," + text_cell(e.driver) + "," +
                   text_cell(e.team) + "," + text_cell(e.engine) + "," +
                   (e.car_nr ? std::to_string(*e.car_nr) : std::string()) + "," +
                   text_cell(laptime_text(*e.rank_value)) + "," + number_text(*e.rank_value) + "," +
                   number_text(r.gap) + "," + text_cell(e.gpx_version) + "," + text_cell(e.file) + "\r\n";
        }
    }
    return csv;
}

}  // namespace quelbix
