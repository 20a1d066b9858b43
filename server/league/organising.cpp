// The service's organising operations: accounts and sessions, entrants and
// their upload links, seasons and events, rules changes, and the page
// models of the organising pages.
#include <filesystem>

#include "db/league_db.h"
#include "league/audit_records.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/judging.h"
#include "league/league_service.h"
#include "league/secrets.h"
#include "league/standings_settings_json.h"
#include "round/check.h"

namespace quelbix::server {
namespace {

Refusal refused(int status, std::string reason) { return {status, std::move(reason)}; }

std::string rules_too_large() {
    return "the rules are larger than a rules file may be (" + std::to_string(LeagueService::max_sent_rules_size >> 20) +
           " MiB)";
}

}  // namespace

AuditRecord LeagueService::stamped(AuditRecord audit) {
    if (audit.at.empty()) audit.at = utc_now();
    return audit;
}

std::string LeagueService::add_account(const std::string& name, const std::string& password, Role role,
                                       const std::string& actor) {
    const std::optional<std::string> hash = password_hash(password);
    if (!hash) return "could not hash the password (out of memory)";
    db_.add_organiser(name, *hash, role);
    AuditRecord audit;
    audit.at = utc_now();
    audit.actor = actor;
    audit.role = "command line";
    audit.action = "add " + std::string(role_name(role));
    audit.subject = name;
    db_.add_audit(audit);
    return {};
}

std::optional<std::string> LeagueService::log_in(const std::string& name, const std::string& password) {
    const std::optional<LeagueDb::Login> account = db_.login(name);
    if (!account) {
        password_matches_nothing(password);  // as long as a wrong password takes
        return std::nullopt;
    }
    if (!password_matches(account->password_hash, password)) return std::nullopt;
    const std::string cookie = new_token();
    db_.add_session(account->id, token_hash(cookie), new_token(), utc_in(session_seconds), utc_now());
    return cookie;
}

void LeagueService::log_out(const std::string& cookie) { db_.remove_session(token_hash(cookie)); }

std::optional<Session> LeagueService::session(const std::string& cookie) {
    if (cookie.empty()) return std::nullopt;
    return db_.session(token_hash(cookie), utc_now());
}

OrganiserDesk LeagueService::organiser_desk(const Session& session) {
    OrganiserDesk desk;
    desk.session = session;
    desk.events = db_.events();
    desk.seasons = db_.seasons();
    if (session.role == Role::organiser) desk.entrants = db_.entrants();
    desk.now = utc_now();
    return desk;
}

std::optional<EventDesk> LeagueService::event_desk(int64_t event_id) {
    std::optional<Event> event = db_.event(event_id);
    if (!event) return std::nullopt;
    EventDesk desk;
    desk.submissions = db_.submission_lines(event->id);
    desk.decisions = db_.event_decisions(event->id);
    desk.classes = db_.classes(event->id);
    desk.event = std::move(*event);
    desk.now = utc_now();
    return desk;
}

std::optional<SeasonDesk> LeagueService::season_desk(int64_t season_id) {
    std::optional<SeasonRecord> season = db_.season(season_id);
    if (!season) return std::nullopt;
    SeasonDesk desk;
    desk.settings = standings_settings_from_json(season->standings);
    desk.frozen = !season->points_reopened && db_.season_has_closed_event(season->id, utc_now());
    desk.classes.push_back("");
    for (std::string& c : db_.season_classes(season->id)) desk.classes.push_back(std::move(c));
    desk.deductions = db_.season_deduction_lines(season->id);
    desk.entrants = db_.entrants();
    desk.season = std::move(*season);
    return desk;
}

std::vector<AuditRecord> LeagueService::audit_trail(int64_t limit) { return db_.audit_trail(limit); }

std::optional<std::string> LeagueService::submission_report(int64_t submission_id) {
    const std::optional<Submission> s = db_.submission(submission_id);
    if (!s) return std::nullopt;
    return s->analysis;
}

std::optional<StoredFile> LeagueService::submission_file(int64_t submission_id) {
    const std::optional<Submission> s = db_.submission(submission_id);
    if (!s) return std::nullopt;
    std::optional<std::string> bytes = files_.read(s->sha256);
    if (!bytes) return std::nullopt;
    return StoredFile{s->sha256, std::move(*bytes)};
}

std::optional<NewLink> LeagueService::add_entrant(const Session& by, const std::string& name,
                                                  const std::string& team, Refusal& refusal) {
    if (name.empty()) {
        refusal = refused(400, "An entrant needs a name.");
        return std::nullopt;
    }
    AuditRecord audit = audit_by(by, "add entrant", "entrant ");
    audit.after = compact_json(Json{{"name", name}, {"team", team}});
    const int64_t id = db_.add_entrant(name, team, &audit);
    return new_upload_link(by, id);
}

std::optional<NewLink> LeagueService::new_upload_link(const Session& by, int64_t entrant_id) {
    if (!db_.entrant(entrant_id)) return std::nullopt;
    NewLink link;
    link.entrant_id = entrant_id;
    link.token = new_token();
    // The token itself is never kept: the trail says only that a link was made.
    const AuditRecord audit = audit_by(by, "new upload link", "entrant " + std::to_string(entrant_id));
    db_.add_token(entrant_id, token_hash(link.token), &audit);
    link.events = db_.events();
    return link;
}

bool LeagueService::revoke_links(const Session& by, int64_t entrant_id) {
    if (!db_.entrant(entrant_id)) return false;
    const AuditRecord audit = audit_by(by, "revoke upload links", "entrant " + std::to_string(entrant_id));
    db_.revoke_tokens(entrant_id, &audit);
    return true;
}

Refusal LeagueService::add_season(const Session& by, const std::string& name) {
    if (name.empty()) return refused(400, "A season needs a name.");
    AuditRecord audit = audit_by(by, "add season", "season ");
    audit.after = compact_json(Json{{"name", name}});
    db_.add_season(name, &audit);
    return {};
}

Refusal LeagueService::add_event(const Session& by, const EventForm& form, int64_t& id) {
    Event e;
    e.season_id = form.season_id.value_or(0);
    e.name = form.name;
    e.track = form.track;
    e.opens_at = form.opens_at;
    e.closes_at = form.closes_at;
    e.rules = form.rules;
    e.match_driver_name = form.match_driver_name;
    if (!form.season_id) return refused(400, "choose a season (add one first)");
    if (e.name.empty()) return refused(400, "an event needs a name");
    if (!is_utc_time(e.opens_at) || !is_utc_time(e.closes_at))
        return refused(400, "give the window as UTC times like 2026-12-13T18:00:00Z");
    if (e.opens_at >= e.closes_at) return refused(400, "the window closes before it opens");
    if (e.rules.size() > max_sent_rules_size) return refused(413, rules_too_large());
    if (const RulesReading rules = parse_rules(e.rules, "rules"); !rules.rules) return refused(400, rules.error);
    AuditRecord audit = audit_by(by, "add event", "event ");
    audit.after = compact_json(Json{{"season", e.season_id}, {"name", e.name}, {"track", e.track},
                                    {"opens_at", e.opens_at}, {"closes_at", e.closes_at}, {"rules", e.rules},
                                    {"match_driver_name", e.match_driver_name}});
    const std::optional<int64_t> added = db_.add_event(e, &audit);
    if (!added) return refused(400, "No such season.");
    id = *added;
    return {};
}

RulesChange LeagueService::change_rules(const Session& by, int64_t event_id, const std::string& rules) {
    RulesChange change;
    const std::optional<Event> event = db_.event(event_id);
    if (!event) {
        change.refusal = refused(404, "No such event.");
        return change;
    }
    if (!event->final_at.empty()) {
        change.refusal = refused(409, "The event's results are final; re-open it before changing its rules.");
        return change;
    }
    if (rules.size() > max_sent_rules_size) {
        change.refusal = refused(413, rules_too_large());
        return change;
    }
    const AuditRecord audit = audit_by(by, "change rules", "event " + std::to_string(event->id));
    if (std::string error = change_rules(*event, rules, change.changes, &audit); !error.empty())
        change.refusal = refused(400, std::move(error));
    return change;
}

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
        s.lap_ms.reset();
        if (entry.rank_value) s.lap_ms = std::llround(*entry.rank_value);
        s.verdict = compact_json(verdict_json(entry.verdict));
        if (s.allowed != was) changes.push_back(s.file_name + (s.allowed ? ": now allowed" : ": no longer allowed"));
        judged_again.push_back(std::move(s));
    }
    std::optional<AuditRecord> record;
    if (audit) {
        record = stamped(*audit);
        record->before = compact_json(Json{{"rules", event.rules}});
        record->after = compact_json(Json{{"rules", rules_text}, {"verdicts_changed", changes}});
    }
    db_.change_rules(event.id, rules_text, judged_again, record ? &*record : nullptr);
    return {};
}

int64_t LeagueService::add_planned_season(const std::string& name, const StandingsSettings& settings,
                                          std::vector<Event> events,
                                          const std::vector<std::vector<EventClass>>& classes,
                                          const AuditRecord& audit) {
    return db_.add_season_with_events(name, standings_settings_json(settings).dump(), std::move(events), classes,
                                      stamped(audit));
}

std::string LeagueService::add_season_plan(const Season& season,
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
    record.after = compact_json(Json{{"season", season.name},
                                     {"standings", standings_settings_json(season.standings)},
                                     {"events", season.events.size()}});
    add_planned_season(season.name, season.standings, std::move(events), classes, record);
    return {};
}

std::string LeagueService::import_season(const std::string& path, const AuditRecord& audit) {
    const SeasonReading reading = read_season_file(path);
    if (!reading.season) return reading.error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return add_season_plan(
        *reading.season, [&](const std::string& rules_path) { return read_rules_file((folder / rules_path).string()); },
        audit);
}

std::string LeagueService::import_sent_season(std::string_view season_text, const std::string& season_name,
                                              const std::map<std::string, std::string>& rules_files,
                                              const AuditRecord& audit) {
    const SeasonReading reading = parse_season(season_text, season_name);
    if (!reading.season) return reading.error;
    return add_season_plan(*reading.season, [&](const std::string& rules_path) {
        const std::string name = std::filesystem::path(rules_path).filename().string();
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
    }, audit);
}

}  // namespace quelbix::server
