/*
 * Judges uploaded game files by an event's rules and stores them, ranks an event's stored
 * submissions into results, judges them again when the rules change, imports planned seasons and
 * sweeps stored files that no row names. An upload passes through accept: the rules come from a
 * cache of parsed rules keyed by event or class and guarded by rules_mutex_, judging runs in a
 * FifoSlots slot, and the file reaches the FileStore before its row and class verdicts reach the
 * database. Results, class verdicts and rules changes judge the stored analysis JSON again instead
 * of the file.
 */
#include "league_service.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <filesystem>
#include <functional>

#include "demo.h"
#include "judging.h"
#include "round/check.h"
#include "season/season.h"
#include "secrets.h"
#include "standings_settings_json.h"
#include "state/time_text.h"

namespace quelbix::server {

namespace {

// hardware_concurrency reports 0 when it cannot tell, and one slot is used then; otherwise the
// count is capped at 256, so 8 cores give 8 slots and 512 give 256.
std::ptrdiff_t judging_slots() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<std::ptrdiff_t>(std::min(cores, 256u));
}

}  // namespace

LeagueService::LeagueService(LeagueDb& db, FileStore& files) : db_(db), files_(files), judging_(judging_slots()) {}

UploadResult LeagueService::accept(const Event& event, const Entrant& entrant, const UploadedFile& file) {
    UploadResult result;
    // A non-empty final_at marks a finalised event: nothing more is judged or stored for it, and
    // the answer is 409.
    if (!event.final_at.empty()) {
        result.status = 409;
        result.refusal = "the event's results are final";
        return result;
    }
    // The reading is cached per event until its rules text changes, so repeated uploads share one
    // parse; a failed parse is cached too and answers 500 here.
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    if (!rules->rules) {
        result.status = 500;
        result.refusal = "the event's rules cannot be read: " + rules->error;
        return result;
    }
    // The SlotHeld lives only inside this lambda, so the slot is freed as soon as judge_upload
    // returns, before hashing, storing or any database work.
    Judgement j = [&] {
        const SlotHeld slot(judging_);
        return judge_upload(file.bytes, file.name, *rules->rules);
    }();
    result.entry = j.entry;
    if (!j.entry.loaded) {
        result.status = 422;
        result.refusal = "not a game file the analyser can read: " + j.entry.error;
        return result;
    }
    // The driver is compared with the entrant only when the event asks for it; same_driver decides
    // what counts as the same name.
    if (event.match_driver_name && !same_driver(j.entry.driver, entrant.name)) {
        result.status = 422;
        result.refusal = "the driver in the file, '" + j.entry.driver + "', is not the entrant, '" + entrant.name + "'";
        return result;
    }

    Submission s;
    s.event_id = event.id;
    s.entrant_id = entrant.id;
    s.sha256 = content_hash(file.bytes);
    s.file_name = j.entry.file;
    s.received_at = utc_now();
    s.allowed = j.entry.allowed();
    // The rank value is rounded to whole milliseconds, so 83456.6 becomes 83457; with no rank
    // value lap_ms stays unset.
    if (j.entry.rank_value) s.lap_ms = std::llround(*j.entry.rank_value);
    s.car_nr = j.entry.car_nr;
    s.gpx_version = j.entry.gpx_version;
    s.aids = j.entry.aids;
    // With the replace handler, bytes that are not valid UTF-8 are substituted while dumping
    // instead of throwing.
    s.verdict = verdict_json(j.entry.verdict).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    s.analysis = j.members.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    // Acknowledged means durable: the file is on disk before its row is.
    if (const std::string error = files_.store(s.sha256, file.bytes); !error.empty()) {
        result.status = 500;
        result.refusal = error;
        return result;
    }
    // add_submission gives the row id and whether a row was created; created false answers 200.
    // The class verdicts are worked out from the same analysis before the row is written.
    const auto [id, created] = db_.add_submission(s, class_verdicts(event, j.entry, j.members));
    result.status = created ? 201 : 200;
    result.submission_id = id;
    return result;
}

// Every stored submission is judged again from its stored analysis by the event's current rules
// and then ranked; rules that cannot be read give an empty text.
std::string LeagueService::results(const Event& event, ResultsFormat format) {
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    if (!rules->rules) return {};
    std::vector<RoundEntry> entries;
    for (const Submission& s : db_.submissions(event.id))
        entries.push_back(stored_entry(s.file_name, *rules->rules, Json::parse(s.analysis, nullptr, false)));
    return results_in(format, rank_round(*rules->rules, entries));
}

// The lock is held only for the lookup and the store, not while parse_rules runs: two threads that
// miss together each parse, and the later store wins. A hit needs both the same key and identical
// text.
std::shared_ptr<const RulesReading> LeagueService::parsed(const std::string& key, const std::string& text) {
    {
        std::lock_guard lock(rules_mutex_);
        const auto it = parsed_rules_.find(key);
        if (it != parsed_rules_.end() && it->second.text == text) return it->second.reading;
    }
    auto reading = std::make_shared<const RulesReading>(parse_rules(text, key + " rules"));
    std::lock_guard lock(rules_mutex_);
    parsed_rules_[key] = {text, reading};
    return reading;
}

std::shared_ptr<const RulesReading> LeagueService::rules_of(const Event& event) {
    return parsed("event " + std::to_string(event.id), event.rules);
}

std::vector<ClassVerdict> LeagueService::class_verdicts(const Event& event, const RoundEntry& entry,
                                                        const Json& members) {
    std::vector<ClassVerdict> verdicts;
    // Each class judges the same analysis by its own rules; a class whose rules do not parse gives
    // no verdict.
    for (const EventClass& c : db_.classes(event.id)) {
        const std::shared_ptr<const RulesReading> rules = parsed("class " + std::to_string(c.id), c.rules);
        if (!rules->rules) continue;  // stored only after it was read; a class never judges by unread rules
        const RoundEntry judged = stored_entry(entry.file, *rules->rules, members);
        ClassVerdict v;
        v.class_id = c.id;
        v.allowed = judged.allowed();
        if (judged.rank_value) v.lap_ms = std::llround(*judged.rank_value);
        v.verdict = verdict_json(judged.verdict).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        verdicts.push_back(std::move(v));
    }
    return verdicts;
}

// Nothing is written when the new text does not parse; its error is returned. Otherwise every
// submission is judged again from its stored analysis, and only a change of allowed adds a line to
// changes.
std::string LeagueService::change_rules(const Event& event, const std::string& rules_text,
                                       std::vector<std::string>& changes, const AuditRecord* audit) {
    if (!event.final_at.empty()) return "the event's results are final; re-open it before changing its rules";
    const RulesReading rules = parse_rules(rules_text, "rules");
    if (!rules.rules) return rules.error;
    std::vector<Submission> judged_again;
    for (Submission s : db_.submissions(event.id)) {
        const RoundEntry entry = stored_entry(s.file_name, *rules.rules, Json::parse(s.analysis, nullptr, false));
        const bool was = s.allowed;
        s.allowed = entry.allowed();
        // Cleared first, so that a file which gets no rank value under the new rules keeps no old
        // lap time.
        s.lap_ms.reset();
        if (entry.rank_value) s.lap_ms = std::llround(*entry.rank_value);
        s.verdict = verdict_json(entry.verdict).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        if (s.allowed != was)
            changes.push_back(s.file_name + (s.allowed ? ": now allowed" : ": no longer allowed"));
        judged_again.push_back(std::move(s));
    }
    // Built after the loop so that after holds the complete list of changed verdicts; before holds
    // the old rules text.
    std::optional<AuditRecord> record;
    if (audit) {
        record = *audit;
        record->before = Json{{"rules", event.rules}}.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        record->after = Json{{"rules", rules_text}, {"verdicts_changed", changes}}
                            .dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    }
    db_.change_rules(event.id, rules_text, judged_again, record ? &*record : nullptr);
    return {};
}

// Every rules text is read and parsed before anything is written; the first failure returns its
// reason, naming the event and class, and nothing is added. classes holds one list per event, in
// the order of events.
std::string LeagueService::add_planned_season(const Season& season,
                                              const std::function<RulesReading(const std::string& path)>& rules_of,
                                              const AuditRecord& audit) {
    std::vector<Event> events;
    std::vector<std::vector<EventClass>> classes;
    for (const SeasonEvent& planned : season.events) {
        const RulesReading rules = rules_of(planned.rules_path);
        if (!rules.rules) return "event '" + planned.name + "': " + rules.error;
        events.push_back(Event{0, 0, planned.name, planned.track, planned.opens_at, planned.closes_at, rules.text,
                               planned.match_driver_name, ""});
        classes.emplace_back();
        for (const SeasonClass& c : planned.classes) {
            const RulesReading class_rules = rules_of(c.rules_path);
            if (!class_rules.rules) return "event '" + planned.name + "', class '" + c.name + "': " + class_rules.error;
            classes.back().push_back(EventClass{0, 0, c.name, class_rules.text});
        }
    }
    AuditRecord record = audit;
    record.action = "import season";
    // The audit keeps the season name, its standings settings and the number of events, not their
    // rules.
    record.after = Json{{"season", season.name},
                        {"standings", standings_settings_json(season.standings)},
                        {"events", season.events.size()}}
                       .dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    db_.add_season_with_events(season.name, standings_settings_json(season.standings).dump(), std::move(events),
                               classes, record);
    return {};
}

// Rules paths are resolved against the season file's folder, so rules/gt3.toml beside
// /srv/s/season.toml becomes /srv/s/rules/gt3.toml.
std::string LeagueService::import_season(const std::string& path, const AuditRecord& audit) {
    const SeasonReading reading = read_season_file(path);
    if (!reading.season) return reading.error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return add_planned_season(
        *reading.season, [&](const std::string& rules_path) { return read_rules_file((folder / rules_path).string()); },
        audit);
}

std::string LeagueService::import_sent_season(std::string_view season_text, const std::string& season_name,
                                              const std::map<std::string, std::string>& rules_files,
                                              const AuditRecord& audit) {
    const SeasonReading reading = parse_season(season_text, season_name);
    if (!reading.season) return reading.error;
    // Only the file-name part of each rules path is looked up among the sent files, so
    // ../x/gt3.toml matches a sent gt3.toml and nothing is opened on disk.
    return add_planned_season(*reading.season, [&](const std::string& rules_path) {
        const std::string name = std::filesystem::path(rules_path).filename().string();
        const auto it = rules_files.find(name);
        if (it == rules_files.end()) {
            RulesReading missing;
            missing.error = "its rules file '" + name + "' was not among the files sent";
            return missing;
        }
        // A sent text over max_sent_rules_size, 1 MiB, is refused before it is parsed.
        if (it->second.size() > max_sent_rules_size) {
            RulesReading too_large;
            too_large.error = "its rules file '" + name + "' is larger than a rules file may be";
            return too_large;
        }
        RulesReading reading = parse_rules(it->second, name);
        if (reading.rules) reading.text = it->second;  // kept as the event's rules, as a file's text is
        return reading;
    }, audit);
}

// With files in the database, the database removes the unreferenced ones older than a cutoff:
// shared_sweep_age ago on a shared league, or one second ahead otherwise, so every one of them
// qualifies. In a folder, every name that is not a stored hash is removed.
void LeagueService::sweep_files() {
    const bool shared = db_.shared();
    if (files_.database()) {
        db_.remove_unreferenced_files(utc_in(shared ? -std::chrono::seconds(shared_sweep_age).count() : 1));
        return;
    }
    const std::set<std::string> kept = db_.stored_hashes();
    const auto old_enough = std::filesystem::file_time_type::clock::now() - shared_sweep_age;
    std::error_code error;
    // A folder that cannot be opened gives no entries; a removal that fails leaves the file for a
    // later sweep.
    for (const auto& entry : std::filesystem::directory_iterator(files_.folder(), error)) {
        const std::string name = entry.path().filename().string();
        if (kept.count(name)) continue;
        if (shared) {
            std::error_code unknown;
            const auto written = std::filesystem::last_write_time(entry.path(), unknown);
            // A file whose write time cannot be read is kept, because its age is unknown.
            if (unknown || written > old_enough) continue;
        }
        std::filesystem::remove(entry.path(), error);
    }
}

// A refused upload shows only the file, the status, a non-zero id and the reason; only one that
// was not refused also carries allowed, the rounded lap time or null, and the check.
Json upload_json(const UploadResult& r) {
    Json o = Json::object();
    o["file"] = r.entry.file;
    o["status"] = r.status;
    if (r.submission_id) o["submission"] = r.submission_id;
    if (!r.refusal.empty()) {
        o["refused"] = r.refusal;
        return o;
    }
    o["allowed"] = r.entry.allowed();
    o["laptime_ms"] = r.entry.rank_value ? Json(std::llround(*r.entry.rank_value)) : Json(nullptr);
    o["check"] = verdict_json(r.entry.verdict);
    return o;
}

}  // namespace quelbix::server
