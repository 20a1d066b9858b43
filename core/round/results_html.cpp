/*
 * Renders a RoundRanking as one self-contained HTML page. It starts with a header that counts the
 * ranked rows, then gives one table per track from track_table. After that come lists of allowed
 * files without a rank value, of refused files with their broken rules, and of files that share
 * the same bytes. Every text taken from the entries or rules passes through html_text before it
 * enters the markup. Sections without content are left out.
 */
#include <cstdio>

#include "round/results.h"
#include "round/results_text.h"
#include "values/shown_text.h"

namespace quelbix {
namespace {

std::string gap_text(double gap_ms) {
    // A zero gap marks the track leader, whose gap cell stays empty. Milliseconds become seconds
    // with three decimals, so 1500 reads "+1.500".
    if (gap_ms <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "+%.3f", gap_ms / 1000.0);
    return text;
}

std::string cell(const std::string& text, const char* css = nullptr) {
    // Only the text is escaped; the class name goes in as given, and the callers here pass
    // literals.
    return std::string(css ? "<td class=\"" + std::string(css) + "\">" : "<td>") + html_text(text) + "</td>";
}

constexpr const char* style =
    "body{font-family:system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif;margin:0 auto;max-width:72em;"
    "padding:1em;color:#1b1b1b;background:#fff;line-height:1.4}"
    "h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.2em;margin:1.5em 0 .5em}"
    ".meta{color:#555}.scroll{overflow-x:auto}"
    "table{border-collapse:collapse;width:100%;font-size:.95em}"
    "th,td{padding:.35em .6em;text-align:left;border-bottom:1px solid #ddd;white-space:nowrap}"
    "th{background:#f2f2f2}td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "tbody tr:nth-child(odd){background:#fafafa}"
    ".file{font-family:ui-monospace,monospace;word-break:break-all}td.file{white-space:normal;min-width:12em}"
    "li{margin:.4em 0}li li{margin:.1em 0;color:#8a1c1c}"
    "@media (max-width:40em){body{padding:.5em}th,td{padding:.3em .4em}}";

std::string track_table(const TrackRanking& track) {
    std::string html = "<h2>" + html_text(track.track) +
                       "</h2>\n<div class=\"scroll\"><table>\n<thead><tr>"
                       "<th>Pos</th><th>Driver</th><th>Lap time</th><th>Gap</th><th>Car</th><th>Team</th>"
                       "<th>Engine</th><th>Version</th><th>File</th></tr></thead>\n<tbody>\n";
    for (const RankedEntry& r : track.ranked) {
        // Every ranked entry has a rank value, since rank_round ranks only entries that carry one,
        // so the dereference below finds a value.
        const RoundEntry& e = *r.entry;
        // The lap time and gap come first: on a phone they stay in view.
        html += "<tr>" + cell(std::to_string(r.position), "num") + cell(e.driver) +
                cell(laptime_text(*e.rank_value), "num") + cell(gap_text(r.gap), "num") +
                cell(e.car_nr ? std::to_string(*e.car_nr) : std::string(), "num") + cell(e.team) + cell(e.engine) +
                cell(e.gpx_version) + cell(e.file, "file") + "</tr>\n";
    }
    return html + "</tbody>\n</table></div>\n";
}

std::string not_allowed_list(const std::vector<const RoundEntry*>& entries) {
    std::string html = "<h2>Not allowed</h2>\n<ul>\n";
    for (const RoundEntry* e : entries) {
        html += "<li><span class=\"file\">" + html_text(e->file) + "</span>";
        // A file that failed to load shows the loader's message after its name; any broken rules
        // follow as a nested list.
        if (!e->loaded) html += ": could not be loaded: " + html_text(e->error);
        if (!e->verdict.broken.empty()) {
            html += "\n<ul>\n";
            for (const BrokenRule& b : e->verdict.broken) {
                std::string line = broken_rule_line(b);
                line = line.substr(2, line.size() - 3);  // without the indent and the line feed
                html += "<li>" + html_text(line) + "</li>\n";
            }
            html += "</ul>\n";
        }
        html += "</li>\n";
    }
    return html + "</ul>\n";
}

}  // namespace

std::string results_html(const RoundRanking& ranking) {
    std::size_t ranked = 0;
    // The header counts the rows actually ranked over all tracks, so files dropped by
    // best_per_driver are not counted.
    for (const TrackRanking& t : ranking.tracks) ranked += t.ranked.size();
    // The policy meta tag lets the page load no resource and apply only its inline style block.
    // The title text appears in both the title element and the heading, escaped each time.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\" />\n"
        "<title>" +
        html_text(ranking.title) + "</title>\n<style>" + style +
        "</style>\n</head>\n<body>\n"
        "<h1>" +
        html_text(ranking.title) + "</h1>\n<p class=\"meta\">" + std::to_string(ranked) + " ranked, by " +
        html_text(ranking.rank_by) + "; " + std::to_string(ranking.not_allowed.size()) + " not allowed.</p>\n";
    for (const TrackRanking& track : ranking.tracks) html += track_table(track);
    // rank_round gives every track at least one ranked row, so an empty track list means no file
    // was ranked at all.
    if (ranking.tracks.empty()) html += "<p>No file was ranked.</p>\n";
    if (!ranking.unranked.empty()) {
        // The heading names the rank key itself, for files that passed the rules but hold no
        // usable value for it.
        html += "<h2>Allowed, without a " + html_text(ranking.rank_by) + "</h2>\n<ul>\n";
        for (const RoundEntry* e : ranking.unranked)
            html += "<li><span class=\"file\">" + html_text(e->file) + "</span></li>\n";
        html += "</ul>\n";
    }
    if (!ranking.not_allowed.empty()) html += not_allowed_list(ranking.not_allowed);
    if (!ranking.same_bytes.empty()) {
        html += "<h2>The same bytes</h2>\n<p>The files of each line hold exactly the same bytes.</p>\n<ul>\n";
        // Each group becomes one list item of comma-separated names from file_list.
        for (const auto& group : ranking.same_bytes)
            html += "<li><span class=\"file\">" + html_text(file_list(group)) + "</span></li>\n";
        html += "</ul>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace quelbix
