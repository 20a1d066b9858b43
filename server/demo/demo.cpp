/*
 * Seeds a league through LeagueService alone, so accounts, entrants and decisions take the same
 * path as in the running server. It parses the example rules, adds an organiser account and plans
 * one season of four events. It then judges the example round's files into the first three events.
 * Afterwards the first event is declared final. If the second took any file, its first accepted
 * submission gets a time penalty. Each failed step throws std::runtime_error, and the plain
 * password and tokens come back only in the returned DemoLeague.
 */
#include "demo/demo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "league/audit_records.h"
#include "league/clock.h"
#include "league/judging.h"
#include "league/secrets.h"

namespace quelbix::server {
namespace {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

DemoLeague seed_demo_league(LeagueService& league, const std::string& examples) {
    namespace fs = std::filesystem;
    const fs::path folder(examples);
    const std::string rules = file_text(folder / "rules" / "gp4_simulation.toml");
    const RulesReading reading = parse_rules(rules, "gp4_simulation.toml");
    if (!reading.rules) throw std::runtime_error(reading.error);

    DemoLeague demo;
    demo.organiser = "demo";
    // A new token cut to 16 characters is the organiser's password.
    demo.password = new_token().substr(0, 16);
    // add_account answers with an empty text on success and otherwise with the reason, which is
    // thrown.
    if (const std::string error =
            league.add_account(demo.organiser, demo.password, Role::organiser, "quelbix-server --demo");
        !error.empty())
        throw std::runtime_error(error);
    // The session the later calls act as; audit_by takes its organiser name and role for each
    // record.
    const Session organiser{0, demo.organiser, Role::organiser, ""};

    constexpr long long day = 24 * 3600;
    // The shipped round was driven at the A1-Ring: so are the demo's first
    // three rounds (each event takes files of its own track only).
    // Any car's power is allowed in the open class.
    const std::string open_rules = "title = \"Open\"\n[[rule]]\nkey = \"car_power\"\nmax = 5000\n";
    // Windows in days from now, each closing where the next opens: round 1 runs from -15 to -8,
    // round 2 from -8 to -1, round 3 from -1 to +7 and round 4 from +7 to +14. At seeding time two
    // rounds are closed, one is open and one is to come. Ids are left 0; the real ones are read
    // back below.
    std::vector<Event> events = {
        {0, 0, "Round 1: A1-Ring", "A1-Ring", utc_in(-15 * day), utc_in(-8 * day), rules, true, "", false},
        {0, 0, "Round 2: A1-Ring", "A1-Ring", utc_in(-8 * day), utc_in(-day), rules, true, "", false},
        {0, 0, "Round 3: A1-Ring", "A1-Ring", utc_in(-day), utc_in(7 * day), rules, true, "", false},
        {0, 0, "Round 4: Monza", "Monza", utc_in(7 * day), utc_in(14 * day), rules, true, "", false},
    };
    // One class "open" for each event, matched to `events` by index.
    const std::vector<std::vector<EventClass>> classes(events.size(), {EventClass{0, 0, "open", open_rules}});
    demo.season = league.add_planned_season("Demo season", default_standings_settings(), events, classes,
                                            audit_by(organiser, "import season", ""));
    // The events are read back from the service to learn their ids; the indexes below take this
    // season's events in the order league.events() lists them.
    events.clear();
    for (Event& e : league.events())
        if (e.season_id == demo.season) events.push_back(std::move(e));
    demo.final_event = events[0].id;
    demo.provisional_event = events[1].id;
    demo.open_event = events[2].id;
    demo.coming_event = events[3].id;

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "round"))
        if (entry.path().extension() == ".hlf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // Each driver of the round is an entrant, named as in their files; the
    // first event has every file, the second all but the first two.
    std::map<std::string, Entrant> entrants;
    std::vector<int64_t> second_round;
    // The index counts every file in name order, loaded or not, so the two left out of round two
    // are the first two files by name.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string bytes = file_text(files[i]);
        const Judgement j = judge_upload(bytes, files[i].filename().string(), *reading.rules);
        if (!j.entry.loaded) continue;
        auto it = entrants.find(j.entry.driver);
        if (it == entrants.end()) {
            Refusal refused;
            // On refusal `refused` holds the reason, which is thrown.
            const std::optional<NewLink> link = league.add_entrant(organiser, j.entry.driver, j.entry.team, refused);
            if (!link) throw std::runtime_error(refused.reason);
            demo.entrants.push_back({link->entrant_id, j.entry.driver, link->token});
            it = entrants.emplace(j.entry.driver, Entrant{link->entrant_id, j.entry.driver, j.entry.team}).first;
        }
        const UploadedFile file{files[i].filename().string(), bytes};
        // Rounds 1 and 3 get each loaded file; round 2 gets them from the third file on, keeping
        // their submission ids for the penalty.
        for (const Event& e : {events[0], events[2]}) league.accept(e, it->second, file);
        if (i >= 2) second_round.push_back(league.accept(events[1], it->second, file).submission_id);
    }
    // Declared final only after every file is in, so its frozen results hold them all.
    league.declare_final(organiser, events[0].id);
    if (!second_round.empty()) {
        // A "time_added" decision of "5" on the first file accepted into round two; its id comes
        // back in `id` and is not used.
        DecisionForm penalty{"time_added", second_round.front(), {}, {}, "", "5", "cut the chicane on the fast lap"};
        int64_t id = 0;
        league.give_decision(organiser, penalty, id);
    }
    return demo;
}

}  // namespace quelbix::server
