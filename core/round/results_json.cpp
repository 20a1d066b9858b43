/*
 * Serialises a RoundRanking as an indented JSON document. It holds the title, the rank key,
 * per-track result rows, the refused files with their broken rules and the unranked files. The
 * groups of files with the same bytes are added only when there are any.
 */
#include "round/results.h"
#include "round/results_text.h"

namespace quelbix {

std::string results_json(const RoundRanking& ranking) {
    Json document = Json::object();
    document["title"] = ranking.title;
    document["rank_by"] = ranking.rank_by;
    Json tracks = Json::array();
    for (const TrackRanking& track : ranking.tracks) {
        Json results = Json::array();
        for (const RankedEntry& r : track.ranked) {
            const RoundEntry& e = *r.entry;
            Json row = Json::object();
            row["position"] = r.position;
            row["driver"] = e.driver;
            row["team"] = e.team;
            row["engine"] = e.engine;
            // A missing car number is written as null, so every row has the same members.
            row["car_nr"] = e.car_nr ? Json(*e.car_nr) : Json(nullptr);
            // The rank value is written twice: as lap-time text and as the raw number.
            row["laptime"] = laptime_text(*e.rank_value);
            row["laptime_ms"] = json_number(*e.rank_value);
            row["gap_ms"] = json_number(r.gap);
            row["gpx_version"] = e.gpx_version;
            row["file"] = e.file;
            results.push_back(std::move(row));
        }
        Json t = Json::object();
        t["track"] = track.track;
        t["results"] = std::move(results);
        tracks.push_back(std::move(t));
    }
    document["tracks"] = std::move(tracks);
    Json not_allowed = Json::array();
    for (const RoundEntry* e : ranking.not_allowed) {
        Json entry = Json::object();
        entry["file"] = e->file;
        // Only a file that failed to load gets an error member.
        if (!e->loaded) entry["error"] = e->error;
        // Of the verdict's JSON, only its broken list is kept.
        entry["broken"] = verdict_json(e->verdict)["broken"];
        not_allowed.push_back(std::move(entry));
    }
    document["not_allowed"] = std::move(not_allowed);
    Json unranked = Json::array();
    for (const RoundEntry* e : ranking.unranked) unranked.push_back(e->file);
    document["unranked"] = std::move(unranked);
    // Only in rounds where two files hold the same bytes.
    if (!ranking.same_bytes.empty()) {
        Json same_bytes = Json::array();
        for (const auto& group : ranking.same_bytes) {
            Json files = Json::array();
            for (const RoundEntry* e : group) files.push_back(e->file);
            same_bytes.push_back(std::move(files));
        }
        document["same_bytes"] = std::move(same_bytes);
    }
    // Indents by two spaces and keeps non-ASCII as is. Invalid UTF-8 bytes are replaced with
    // U+FFFD instead of making dump throw.
    return document.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n";
}

}  // namespace quelbix
