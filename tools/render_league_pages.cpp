// Writes the league server's standings and audit pages of a made-up season
// to a folder, as the server would send them, for looking at them in a
// browser (tools/screenshot_league_pages.sh draws them). The season: 12
// drivers of 3 teams over 4 events, the last not final yet, a deduction,
// drivers level on points split by count-back, a shared place and two
// drivers short of the starts to be classified.
//
//   render_league_pages FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "web/pages/audit_pages.h"
#include "web/pages/html.h"
#include "web/pages/standings_pages.h"

namespace {

using namespace quelbix;
using namespace quelbix::server;

// One driver of the sample field; its 1-based place in drivers is the id that results and the
// deduction use, so the first entry is id 1 and the twelfth id 12.
struct Driver {
    const char* name;
    const char* team;
};

const Driver drivers[] = {
    {"Marta Lindqvist", "Scuderia Alba"}, {"Tom\u00e1s Ferreira", "Scuderia Alba"},
    {"Kenji Arakawa", "Nordwind Racing"}, {"Lena Vogt", "Nordwind Racing"},
    {"Priya Raman", "Falcon GP"},         {"Oskar Brandt-Hohenfels", "Falcon GP"},
    {"Dario Colombo", "Scuderia Alba"},   {"Sven Aalto", "Nordwind Racing"},
    {"Chlo\u00e9 Martin", "Falcon GP"},   {"Rui Costa", "Scuderia Alba"},
    {"Ivan Petrov", "Nordwind Racing"},   {"Aisha Okafor", "Falcon GP"},
};

// order[i] picks drivers[order[i] - 1] and finishes in place i + 1: {3, 1} puts id 3 first and id
// 1 second.
EventResults event(const std::string& name, const std::string& closed_at, const std::vector<int64_t>& order) {
    EventResults out{name, closed_at, {}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Driver& d = drivers[order[i] - 1];
        out.results.push_back({order[i], d.name, d.team, static_cast<int>(i + 1)});
    }
    return out;
}

StandingsPage sample_season() {
    StandingsPage page;
    page.season_id = 3;
    page.season = "Winter Cup 2027";
    page.classes = {"", "Rookies"};
    page.points_system = "f1-2010";
    page.options.points = *parse_points_system(page.points_system).system;
    // These options also go to season_standings below, so the page describes the rules its
    // standings were computed with.
    page.options.drop_worst = 1;
    page.options.min_starts = 2;
    page.options.tie_breaks = {TieBreak::count_back};
    page.options.team_best_drivers = 2;
    // Id 11 starts only in round 1 and id 12 only in round 3, one start each against min_starts 2.
    const std::vector<EventResults> events = {
        event("Round 1: Monza", "2027-01-10T18:00:00Z", {1, 3, 2, 5, 4, 6, 7, 8, 9, 10, 11}),
        event("Round 2: Monaco", "2027-01-17T18:00:00Z", {3, 1, 5, 2, 6, 4, 8, 7, 10, 9}),
        event("Round 3: Silverstone", "2027-01-24T18:00:00Z", {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 12}),
        event("Round 4: Spa-Francorchamps", "2027-01-31T18:00:00Z", {2, 1, 3, 6, 5, 4, 9, 10, 8, 7}),
    };
    // Event ids run 11 to 14; the last field is true for the first three only.
    for (std::size_t i = 0; i < events.size(); ++i)
        page.events.push_back({static_cast<int64_t>(11 + i), events[i].name, events[i].closed_at, i < 3});
    // Applied here and listed again below with the same entrant and amount, so what is shown
    // matches what was scored.
    const std::vector<PointsDeduction> deductions = {{6, {500}}};
    // Computed from the local events, which hold the results; page.events only names them.
    page.standings = season_standings(events, page.options, deductions);
    // The listed copy adds the reason, who gave it and when.
    page.deductions = {{6,
                        {500},
                        "Leaving the track and gaining an advantage at the first chicane, three times",
                        "Steward Ada",
                        "2027-01-18T10:15:00Z"}};
    return page;
}

// The last two fields of each entry are the before and after state as JSON, empty where there is
// none.
std::vector<AuditEntry> sample_audit() {
    return {
        {1, "2027-01-03T09:00:00Z", "ada", "organiser", "season.create", "season 3: Winter Cup 2027", "",
         R"({"name":"Winter Cup 2027","points":"f1-2010","drop_worst":1,"min_starts":2})"},
        {2, "2027-01-03T09:05:00Z", "ada", "organiser", "event.create", "event 11: Round 1: Monza", "",
         R"({"name":"Round 1: Monza","track":"Monza","opens_at":"2027-01-04T18:00:00Z","closes_at":"2027-01-10T18:00:00Z"})"},
        {3, "2027-01-11T08:30:00Z", "bo", "steward", "event.final", "event 11: Round 1: Monza", R"({"final":false})",
         R"({"final":true})"},
        {4, "2027-01-18T10:15:00Z", "bo", "steward", "deduction.add", "entrant 6: Oskar Brandt-Hohenfels", "",
         R"({"points":5,"reason":"Leaving the track and gaining an advantage at the first chicane, three times"})"},
        {5, "2027-01-19T12:00:00Z", "ada", "organiser", "entrant.token_revoke", "entrant 11: Ivan Petrov", "", ""},
    };
}

// Binary mode keeps the text byte for byte; a file that cannot be opened leaves the stream failed,
// so the flush test catches it too.
bool write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (out.flush()) return true;
    std::fprintf(stderr, "render_league_pages: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

// Exits 2 on wrong usage, 1 on a standings error or failed write, 0 when every file is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_league_pages FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // Errors here are not reported: an unusable folder shows up as the first write failing.
    std::filesystem::create_directories(folder, error);
    const StandingsPage page = sample_season();
    if (!page.standings.error.empty()) {
        std::fprintf(stderr, "render_league_pages: %s\n", page.standings.error.c_str());
        return 1;
    }
    // A fixed time rather than the clock, so each run renders the same pages.
    const std::string now = "2027-02-01T12:00:00Z";
    // The && chain stops at the first failed write, leaving earlier files in place.
    const bool written =
        write(folder / "standings.html", html_page(standings_title(page), standings_html(page, now)).str()) &&
        write(folder / "standings_embed.html", standings_embed_page(page, now).str()) &&
        write(folder / "standings.csv", standings_csv(page)) &&
        write(folder / "standings_teams.csv", standings_teams_csv(page)) &&
        write(folder / "standings.json", standings_json(page).dump(2) + "\n") &&
        write(folder / "audit.html", html_page("Audit log", audit_html(sample_audit(), now)).str()) &&
        write(folder / "audit.json", audit_json(sample_audit()).dump(2) + "\n");
    return written ? 0 : 1;
}
