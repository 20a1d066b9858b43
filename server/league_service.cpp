#include "league_service.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <filesystem>
#include <functional>

#include "demo.h"
#include "judging.h"
#include "league/check.h"
#include "league/season.h"
#include "secrets.h"
#include "state/time_text.h"

namespace quelbix::server {

namespace {

std::ptrdiff_t judging_slots() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<std::ptrdiff_t>(std::min(cores, 256u));
}

}  // namespace

LeagueService::LeagueService(LeagueDb& db, FileStore& files) : db_(db), files_(files), judging_(judging_slots()) {}

UploadResult LeagueService::accept(const Event& event, const Entrant& entrant, const UploadedFile& file) {
    UploadResult result;
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    if (!rules->rules) {
        result.status = 500;
        result.refusal = "the event's rules cannot be read: " + rules->error;
        return result;
    }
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
    if (j.entry.rank_value) s.lap_ms = std::llround(*j.entry.rank_value);
    s.car_nr = j.entry.car_nr;
    s.gpx_version = j.entry.gpx_version;
    s.aids = j.entry.aids;
    s.verdict = verdict_json(j.entry.verdict).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    s.analysis = j.members.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    // Acknowledged means durable: the file is on disk before its row is.
    if (const std::string error = files_.store(s.sha256, file.bytes); !error.empty()) {
        result.status = 500;
        result.refusal = error;
        return result;
    }
    const auto [id, created] = db_.add_submission(s);
    result.status = created ? 201 : 200;
    result.submission_id = id;
    return result;
}

std::string LeagueService::results(const Event& event, ResultsFormat format) {
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    if (!rules->rules) return {};
    std::vector<RoundEntry> entries;
    for (const Submission& s : db_.submissions(event.id))
        entries.push_back(stored_entry(s.file_name, *rules->rules, Json::parse(s.analysis, nullptr, false)));
    return results_in(format, rank_round(*rules->rules, entries));
}

std::shared_ptr<const RulesReading> LeagueService::rules_of(const Event& event) {
    {
        std::lock_guard lock(rules_mutex_);
        const auto it = parsed_rules_.find(event.id);
        if (it != parsed_rules_.end() && it->second.text == event.rules) return it->second.reading;
    }
    auto reading = std::make_shared<const RulesReading>(
        parse_rules(event.rules, "event " + std::to_string(event.id) + " rules"));
    std::lock_guard lock(rules_mutex_);
    parsed_rules_[event.id] = {event.rules, reading};
    return reading;
}

std::string LeagueService::change_rules(const Event& event, const std::string& rules_text,
                                       std::vector<std::string>& changes) {
    const RulesReading rules = parse_rules(rules_text, "rules");
    if (!rules.rules) return rules.error;
    std::vector<Submission> judged_again;
    for (Submission s : db_.submissions(event.id)) {
        const RoundEntry entry = stored_entry(s.file_name, *rules.rules, Json::parse(s.analysis, nullptr, false));
        const bool was = s.allowed;
        s.allowed = entry.allowed();
        s.lap_ms.reset();
        if (entry.rank_value) s.lap_ms = std::llround(*entry.rank_value);
        s.verdict = verdict_json(entry.verdict).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        if (s.allowed != was)
            changes.push_back(s.file_name + (s.allowed ? ": now allowed" : ": no longer allowed"));
        judged_again.push_back(std::move(s));
    }
    db_.change_rules(event.id, rules_text, judged_again);
    return {};
}

std::string LeagueService::add_planned_season(const Season& season,
                                              const std::function<RulesReading(const SeasonEvent&)>& rules_of) {
    std::vector<Event> events;
    for (const SeasonEvent& planned : season.events) {
        const RulesReading rules = rules_of(planned);
        if (!rules.rules) return "event '" + planned.name + "': " + rules.error;
        events.push_back(Event{0, 0, planned.name, planned.track, planned.opens_at, planned.closes_at, rules.text,
                               planned.match_driver_name});
    }
    db_.add_season_with_events(season.name, std::move(events));
    return {};
}

std::string LeagueService::import_season(const std::string& path) {
    const SeasonReading reading = read_season_file(path);
    if (!reading.season) return reading.error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return add_planned_season(*reading.season, [&](const SeasonEvent& planned) {
        return read_rules_file((folder / planned.rules_path).string());
    });
}

std::string LeagueService::import_sent_season(std::string_view season_text, const std::string& season_name,
                                              const std::map<std::string, std::string>& rules_files) {
    const SeasonReading reading = parse_season(season_text, season_name);
    if (!reading.season) return reading.error;
    return add_planned_season(*reading.season, [&](const SeasonEvent& planned) {
        const std::string name = std::filesystem::path(planned.rules_path).filename().string();
        const auto it = rules_files.find(name);
        if (it == rules_files.end()) {
            RulesReading missing;
            missing.error = "its rules file '" + name + "' was not among the files sent";
            return missing;
        }
        if (it->second.size() > max_sent_rules_size) {
            RulesReading too_large;
            too_large.error = "its rules file '" + name + "' is larger than a rules file may be";
            return too_large;
        }
        RulesReading reading = parse_rules(it->second, name);
        if (reading.rules) reading.text = it->second;  // kept as the event's rules, as a file's text is
        return reading;
    });
}

void LeagueService::sweep_files() {
    const bool shared = db_.shared();
    if (files_.database()) {
        db_.remove_unreferenced_files(utc_in(shared ? -std::chrono::seconds(shared_sweep_age).count() : 1));
        return;
    }
    const std::set<std::string> kept = db_.stored_hashes();
    const auto old_enough = std::filesystem::file_time_type::clock::now() - shared_sweep_age;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(files_.folder(), error)) {
        const std::string name = entry.path().filename().string();
        if (kept.count(name)) continue;
        if (shared) {
            std::error_code unknown;
            const auto written = std::filesystem::last_write_time(entry.path(), unknown);
            if (unknown || written > old_enough) continue;
        }
        std::filesystem::remove(entry.path(), error);
    }
}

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
