#include "round/results.h"
#include "round/results_text.h"
#include "output/csv_cells.h"

namespace quelbix {

std::string results_csv(const RoundRanking& ranking) {
    // The column of copies is added only to rounds that have any: every
    // other round's file keeps the columns its readers know.
    const bool copies = !ranking.same_bytes.empty();
    std::string csv = "track,position,driver,team,engine,car_nr,laptime,laptime_ms,gap_ms,gpx_version,file";
    csv += copies ? ",same_bytes_as\r\n" : "\r\n";
    for (const TrackRanking& track : ranking.tracks) {
        for (const RankedEntry& r : track.ranked) {
            const RoundEntry& e = *r.entry;
            csv += csv_text_cell(track.track) + "," + std::to_string(r.position) + "," + csv_text_cell(e.driver) + "," +
                   csv_text_cell(e.team) + "," + csv_text_cell(e.engine) + "," +
                   (e.car_nr ? std::to_string(*e.car_nr) : std::string()) + "," +
                   csv_text_cell(laptime_text(*e.rank_value)) + "," + number_text(*e.rank_value) + "," +
                   number_text(r.gap) + "," + csv_text_cell(e.gpx_version) + "," + csv_text_cell(e.file);
            if (copies) csv += "," + csv_text_cell(file_list(same_bytes_as(ranking, e)));
            csv += "\r\n";
        }
    }
    return csv;
}

}  // namespace quelbix
