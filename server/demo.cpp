/*
 * Fills a league with a small demo from the examples folder. It parses the example rules, adds an
 * organiser login, and creates one season with two events. It then judges every round file and
 * accepts each loaded one into the event that is open now. Unparsable rules, unreadable files and
 * a failed password hash all end it with std::runtime_error. Plain passwords and tokens come back
 * only in the returned DemoLeague; the database keeps their hashes.
 */
#include "demo.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "judging.h"
#include "secrets.h"

namespace quelbix::server {
namespace {

// Reads the whole file in binary mode so bytes come back unchanged; a file that cannot be opened
// throws instead of yielding an empty text.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string utc_in(long long seconds) {
    // Now plus `seconds` as UTC text: utc_in(-86400) is one day ago and utc_in(0) is now.
    const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

DemoLeague seed_demo_league(LeagueService& league, const std::string& examples) {
    namespace fs = std::filesystem;
    const fs::path folder(examples);
    const std::string rules = file_text(folder / "rules" / "gp4_simulation.toml");
    const RulesReading reading = parse_rules(rules, "gp4_simulation.toml");
    if (!reading.rules) throw std::runtime_error(reading.error);

    LeagueDb& db = league.db();
    DemoLeague demo;
    demo.organiser = "demo";
    // The first 16 characters of a new token serve as the password; only its hash reaches the
    // database.
    demo.password = new_token().substr(0, 16);
    const std::optional<std::string> hash = password_hash(demo.password);
    if (!hash) throw std::runtime_error("could not hash the demo password");
    db.add_organiser(demo.organiser, *hash);
    const int64_t season = db.add_season("Demo season");
    constexpr long long day = 24 * 3600;
    Event open{0, season, "Round 3: A1-Ring", "A1-Ring", utc_in(-day), utc_in(7 * day), rules, true};
    demo.open_event = db.add_event(open);
    // accept is given this event below, so it must carry the id the database assigned.
    open.id = demo.open_event;
    Event coming{0, season, "Round 4: Monza", "Monza", utc_in(7 * day), utc_in(14 * day), rules, true};
    demo.coming_event = db.add_event(coming);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "round"))
        if (entry.path().extension() == ".hlf") files.push_back(entry.path());
    // directory_iterator yields entries in no fixed order; sorting by path fixes the order of
    // entrant creation and of accepted files on every run.
    std::sort(files.begin(), files.end());
    // Each driver of the round is an entrant, named as in their files.
    std::map<std::string, Entrant> entrants;
    for (const fs::path& path : files) {
        const std::string bytes = file_text(path);
        const Judgement j = judge_upload(bytes, path.filename().string(), *reading.rules);
        if (!j.entry.loaded) continue;
        auto it = entrants.find(j.entry.driver);
        if (it == entrants.end()) {
            Entrant e{0, j.entry.driver, j.entry.team};
            e.id = db.add_entrant(e.name, e.team);
            const std::string token = new_token();
            // Only the token's hash is stored; the plain token goes back to the caller.
            db.add_token(e.id, token_hash(token));
            demo.entrants.push_back({e.id, e.name, token});
            it = entrants.emplace(e.name, e).first;
        }
        // A driver's later files reuse the entrant made for their first one.
        league.accept(open, it->second, {path.filename().string(), bytes});
    }
    return demo;
}

}  // namespace quelbix::server
