// The service's organising operations: accounts and sessions, entrants and
// their upload links, seasons and events, rules changes, and the page
// models of the organising pages.
#include <cmath>
#include <filesystem>
#include <map>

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

// Shown in MiB: 1 << 20 shifted right by 20 gives 1.
std::string rules_too_large() {
    return "the rules are larger than a rules file may be (" +
           std::to_string(LeagueService::max_sent_rules_size >> 20) + " MiB)";
}

// Records for the command line's changes carry the time now and the role "command line", since no
// session makes them.
AuditRecord command_line_audit(const std::string& actor, const std::string& action, const std::string& subject) {
    AuditRecord audit;
    audit.at = utc_now();
    audit.actor = actor;
    audit.role = "command line";
    audit.action = action;
    audit.subject = subject;
    return audit;
}

// A name an organiser gives: not blank, no NUL.
Refusal name_refusal(const char* what, const std::string& name) {
    // Only spaces and tabs count as blank here; other whitespace makes a name.
    if (name.find_first_not_of(" \t") == std::string::npos) return refused(400, std::string(what) + " needs a name");
    return nul_refusal(std::string(what) + "'s name", name);
}

Refusal password_refusal(const std::string& password) {
    // The size is counted in bytes, so the minimum of 8 "characters" is met by fewer multibyte
    // characters.
    if (password.size() < LeagueService::min_password_size)
        return refused(400,
                       "a password has at least " + std::to_string(LeagueService::min_password_size) + " characters");
    if (password.size() > 1024) return refused(400, "a password has at most 1024 bytes");
    return {};
}

// Why an event's track is not one to enforce: none the games name, unless
// the event takes any track.
Refusal track_refusal(const std::string& track, bool any_track) {
    // Taking any track skips the check, so any text passes as the track.
    if (any_track || known_track(track)) return {};
    return refused(400, "'" + track +
                            "' is no track the games name (write it as the game does: Monza, A1-Ring, "
                            "Spa-Francorchamps, ...), or let the event take files of any track");
}

// The fields an organiser's form changes; the season and the rules are not among them and are
// added by the callers that record them.
Json event_json(const Event& e) {
    return Json{{"name", e.name},
                {"track", e.track},
                {"opens_at", e.opens_at},
                {"closes_at", e.closes_at},
                {"match_driver_name", e.match_driver_name},
                {"any_track", e.any_track}};
}

std::string account_refusal_text(LeagueDb::AccountChange change, const std::string& name) {
    switch (change) {
        case LeagueDb::AccountChange::done: return {};
        case LeagueDb::AccountChange::no_such_account: return "there is no account '" + name + "'";
        case LeagueDb::AccountChange::last_organiser:
            return "'" + name + "' is the league's last organiser: make another account an organiser first";
    }
    // Reached only for a value outside the listed ones; an empty text reads as done.
    return {};
}

}  // namespace

// A time the caller already set is kept.
AuditRecord LeagueService::stamped(AuditRecord audit) {
    if (audit.at.empty()) audit.at = utc_now();
    return audit;
}

std::string LeagueService::add_account(const std::string& name, const std::string& password, Role role,
                                       const std::string& actor) {
    // The name and password are checked before the database is asked, so a bad password is refused
    // even for a taken name.
    if (const Refusal refusal = name_refusal("an account", name)) return refusal.reason;
    if (const Refusal refusal = password_refusal(password)) return refusal.reason;
    if (const std::optional<Account> existing = db_.account(name))
        return "the account '" + name + "' exists (" + std::string(role_name(existing->role)) +
               "): change its role with --set-role, its password with --reset-password";
    const std::optional<std::string> hash = password_hash(password);
    if (!hash) return "could not hash the password (out of memory)";
    AuditRecord audit = command_line_audit(actor, "add " + std::string(role_name(role)), name);
    // The insert can still find the name taken when another account was added after the lookup
    // above.
    if (!db_.add_account(name, *hash, role, audit)) return "the account '" + name + "' exists";
    return {};
}

std::string LeagueService::set_role(const std::string& name, Role role, const std::string& actor) {
    const std::optional<Account> account = db_.account(name);
    if (!account) return "there is no account '" + name + "'";
    // Giving the role it already has writes nothing, not even an audit record.
    if (account->role == role) return {};
    AuditRecord audit = command_line_audit(actor, "change role", name);
    audit.before = compact_json(Json{{"role", std::string(role_name(account->role))}});
    audit.after = compact_json(Json{{"role", std::string(role_name(role))}});
    // The database may refuse the change, e.g. when it would take away the last organiser.
    return account_refusal_text(db_.set_role(account->id, role, audit), name);
}

std::string LeagueService::reset_password(const std::string& name, const std::string& password,
                                          const std::string& actor) {
    if (const Refusal refusal = password_refusal(password)) return refusal.reason;
    const std::optional<Account> account = db_.account(name);
    if (!account) return "there is no account '" + name + "'";
    const std::optional<std::string> hash = password_hash(password);
    if (!hash) return "could not hash the password (out of memory)";
    // The empty session hash keeps none of the account's sessions.
    return account_refusal_text(
        db_.set_password(account->id, *hash, "", command_line_audit(actor, "reset password", name)), name);
}

LoginAnswer LeagueService::log_in(const std::string& name, const std::string& password, const std::string& client) {
    LoginAnswer answer;
    const auto now = LoginLimiter::Clock::now();
    // The wait is checked before the account is looked up, so a locked name's password is never
    // compared.
    if (const long long wait = logins_.wait(name, client, now); wait > 0) {
        answer.status = 429;
        answer.retry_after = wait;
        return answer;
    }
    // A name the database cannot hold is no account's.
    const std::optional<LeagueDb::Login> account =
        name.find('\0') == std::string::npos ? db_.login(name) : std::nullopt;
    if (!account) password_matches_nothing(password);  // as long as a wrong password takes
    if (!account || !password_matches(account->password_hash, password)) {
        // A failure counts against both the name and the client's address.
        logins_.failed(name, client, now);
        answer.status = 403;
        return answer;
    }
    logins_.succeeded(name, client);
    // The client gets the token; only its hash is stored, so the cookie cannot be read back from
    // the database. A second, separate token goes to the session row as well.
    const std::string cookie = new_token();
    db_.add_session(account->id, token_hash(cookie), new_token(), utc_in(session_seconds), utc_now());
    answer.cookie = cookie;
    return answer;
}

void LeagueService::log_out(const std::string& cookie) { db_.remove_session(token_hash(cookie)); }

std::optional<Session> LeagueService::session(const std::string& cookie) {
    // An empty cookie never reaches the database.
    if (cookie.empty()) return std::nullopt;
    return db_.session(token_hash(cookie), utc_now());
}

OrganiserDesk LeagueService::organiser_desk(const Session& session) {
    OrganiserDesk desk;
    desk.session = session;
    desk.events = db_.events();
    desk.seasons = db_.seasons();
    // Only organisers get the entrants' list; other roles see events and seasons only.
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
    // The event is moved into the desk only after its id was used for the lookups above.
    desk.event = std::move(*event);
    desk.now = utc_now();
    return desk;
}

std::optional<SeasonDesk> LeagueService::season_desk(int64_t season_id) {
    std::optional<SeasonRecord> season = db_.season(season_id);
    if (!season) return std::nullopt;
    SeasonDesk desk;
    desk.settings = standings_settings_from_json(season->standings);
    // Points count as frozen once an event of the season has closed, unless they were reopened.
    desk.frozen = !season->points_reopened && db_.season_has_closed_event(season->id, utc_now());
    // "" comes first: the standings by the events' own rules, before each class's.
    desk.classes.push_back("");
    for (std::string& c : db_.season_classes(season->id)) desk.classes.push_back(std::move(c));
    desk.deductions = db_.season_deduction_lines(season->id);
    desk.entrants = db_.entrants();
    desk.season = std::move(*season);
    return desk;
}

std::optional<EntrantDesk> LeagueService::entrant_desk(int64_t entrant_id) {
    std::optional<Entrant> entrant = db_.entrant(entrant_id);
    if (!entrant) return std::nullopt;
    EntrantDesk desk;
    desk.entrant = std::move(*entrant);
    desk.submissions = db_.entrant_submissions(entrant_id);
    desk.events = db_.events();
    return desk;
}

AccountsDesk LeagueService::accounts_desk(const Session& session) { return AccountsDesk{session, db_.accounts()}; }

std::vector<AuditRecord> LeagueService::audit_trail(int64_t limit) { return db_.audit_trail(limit); }

std::optional<std::string> LeagueService::submission_report(int64_t submission_id) {
    const std::optional<Submission> s = db_.submission(submission_id);
    if (!s) return std::nullopt;
    // The analysis is returned as the text stored with the submission.
    return s->analysis;
}

std::optional<StoredFile> LeagueService::submission_file(int64_t submission_id) {
    const std::optional<Submission> s = db_.submission(submission_id);
    if (!s) return std::nullopt;
    std::optional<std::string> bytes = files_.read(s->sha256);
    // A row whose file is missing from the store gives no file, as an unknown id does.
    if (!bytes) return std::nullopt;
    return StoredFile{s->sha256, std::move(*bytes)};
}

std::optional<NewLink> LeagueService::add_entrant(const Session& by, const std::string& name, const std::string& team,
                                                  Refusal& refusal) {
    // The first failing check leaves its reason in `refusal`, the caller's out value.
    if ((refusal = name_refusal("an entrant", name)) || (refusal = nul_refusal("a team", team))) return std::nullopt;
    // The subject carries no id because the entrant's id is known only after the insert.
    AuditRecord audit = audit_by(by, "add entrant", "entrant ");
    audit.after = compact_json(Json{{"name", name}, {"team", team}});
    const int64_t id = db_.add_entrant(name, team, &audit);
    // The first link goes through new_upload_link, which writes its own audit record beside the
    // entrant's.
    return new_upload_link(by, id);
}

std::optional<NewLink> LeagueService::new_upload_link(const Session& by, int64_t entrant_id) {
    const std::optional<Entrant> entrant = db_.entrant(entrant_id);
    if (!entrant) return std::nullopt;
    NewLink link;
    link.entrant_id = entrant_id;
    link.entrant = entrant->name;
    link.token = new_token();
    // The token itself is never kept: the trail says only that a link was made.
    const AuditRecord audit = audit_by(by, "new upload link", "entrant " + std::to_string(entrant_id));
    // Only the token's hash is stored; the token leaves here once, in the returned link.
    db_.add_token(entrant_id, token_hash(link.token), &audit);
    return link;
}

bool LeagueService::revoke_links(const Session& by, int64_t entrant_id) {
    // An unknown entrant writes no audit record.
    if (!db_.entrant(entrant_id)) return false;
    const AuditRecord audit = audit_by(by, "revoke upload links", "entrant " + std::to_string(entrant_id));
    db_.revoke_tokens(entrant_id, &audit);
    return true;
}

Correction LeagueService::change_entrant(const Session& by, int64_t entrant_id, const std::string& name,
                                         const std::string& team) {
    Correction change;
    if ((change.refusal = name_refusal("an entrant", name)) || (change.refusal = nul_refusal("a team", team)))
        return change;
    std::optional<Entrant> entrant = db_.entrant(entrant_id);
    if (!entrant) {
        change.refusal = refused(404, "no such entrant");
        return change;
    }
    // Each changed field gives a line such as "team: Red → Blue", shown to the organiser and kept
    // in the audit.
    if (entrant->name != name) change.changes.push_back("name: " + entrant->name + " \u2192 " + name);
    if (entrant->team != team) change.changes.push_back("team: " + entrant->team + " \u2192 " + team);
    // Stamped once here, so the record's time is the start of the change rather than after the
    // judging.
    AuditRecord audit = stamped(audit_by(by, "change entrant", "entrant " + std::to_string(entrant_id)));
    audit.before = compact_json(Json{{"name", entrant->name}, {"team", entrant->team}});
    Entrant changed = *entrant;
    changed.name = name;
    changed.team = team;
    // Their files judged again for the name match, in the events whose
    // results are not final (a final event's verdicts stay as they stood).
    std::vector<Submission> judged;
    // Only a new name can turn a verdict, since the name match uses it; a new team alone judges
    // nothing again.
    if (name != entrant->name) {
        std::map<int64_t, Event> events;
        // Events by id, so each submission finds its event without a query per file.
        for (Event& e : db_.events()) events.emplace(e.id, std::move(e));
        for (Submission& s : db_.entrant_submissions(entrant_id)) {
            const auto it = events.find(s.event_id);
            // Files of an event no longer listed, or of a final event, keep their verdict.
            if (it == events.end() || !it->second.final_at.empty()) continue;
            const std::shared_ptr<const RulesReading> rules = rules_of(it->second);
            // An event whose stored rules do not read leaves its files as they were judged.
            if (!rules->rules) continue;
            judged.push_back(judged_again(std::move(s), it->second, name, *rules->rules, change.changes));
        }
    }
    audit.after = compact_json(Json{{"name", name}, {"team", team}, {"changes", change.changes}});
    // The entrant, the files judged again and the audit are handed to the database in one call;
    // false means the entrant is gone.
    if (!db_.change_entrant(changed, judged, audit)) change.refusal = refused(404, "no such entrant");
    return change;
}

Refusal LeagueService::withdraw_entrant(const Session& by, int64_t entrant_id, bool withdrawn) {
    // No lookup first: the database reports an unknown entrant, and then no change is made.
    AuditRecord audit =
        audit_by(by, withdrawn ? "withdraw entrant" : "reinstate entrant", "entrant " + std::to_string(entrant_id));
    audit.after = compact_json(Json{{"withdrawn", withdrawn}});
    if (!db_.set_withdrawn(entrant_id, withdrawn, audit)) return refused(404, "no such entrant");
    return {};
}

Refusal LeagueService::add_season(const Session& by, const std::string& name) {
    if (Refusal refusal = name_refusal("a season", name)) return refusal;
    AuditRecord audit = audit_by(by, "add season", "season ");
    audit.after = compact_json(Json{{"name", name}});
    // The new season's id is not needed by the caller and is dropped.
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
    e.any_track = form.any_track;
    // The season is checked first, so a form without one is refused before its other fields are
    // looked at.
    if (!form.season_id) return refused(400, "choose a season (add one first)");
    if (Refusal refusal = event_form_refusal(e)) return refusal;
    // The size is checked before parsing, so an oversized text is never parsed.
    if (e.rules.size() > max_sent_rules_size) return refused(413, rules_too_large());
    // Parsed only to refuse rules that do not read; the event stores the text, not the reading.
    if (const RulesReading rules = parse_rules(e.rules, "rules"); !rules.rules) return refused(400, rules.error);
    AuditRecord audit = audit_by(by, "add event", "event ");
    Json after = event_json(e);
    after["season"] = e.season_id;
    after["rules"] = e.rules;
    audit.after = compact_json(after);
    const std::optional<int64_t> added = db_.add_event(e, &audit);
    // The database adds no event when the chosen season does not exist.
    if (!added) return refused(400, "No such season.");
    id = *added;
    return {};
}

Refusal LeagueService::event_form_refusal(const Event& e) {
    if (Refusal refusal = name_refusal("an event", e.name)) return refusal;
    if (Refusal refusal = name_refusal("a track", e.track)) return refusal;
    if (!is_utc_time(e.opens_at) || !is_utc_time(e.closes_at))
        return refused(400, "give the window as UTC times like 2026-12-13T18:00:00Z");
    // The times are compared as text, which for two times in the example's layout orders them as
    // their moments do; equal times are refused too.
    if (e.opens_at >= e.closes_at) return refused(400, "the window closes before it opens");
    return track_refusal(e.track, e.any_track);
}

Correction LeagueService::change_event(const Session& by, int64_t event_id, const EventForm& form) {
    Correction change;
    const std::optional<Event> event = db_.event(event_id);
    if (!event) {
        change.refusal = refused(404, "no such event");
        return change;
    }
    // A final event is refused before the form is looked at, so its boards stay as they were
    // frozen.
    if (!event->final_at.empty()) {
        change.refusal = refused(409, "the event's results are final; re-open it before changing it");
        return change;
    }
    // Starting from the stored event keeps its id, season, rules and final mark; the form's season
    // and rules are ignored.
    Event e = *event;
    e.name = form.name;
    e.track = form.track;
    e.opens_at = form.opens_at;
    e.closes_at = form.closes_at;
    e.match_driver_name = form.match_driver_name;
    e.any_track = form.any_track;
    if ((change.refusal = event_form_refusal(e))) return change;
    const Json before = event_json(*event), after = event_json(e);
    // One line per field that differs; text fields are shown bare and flags as JSON, e.g.
    // "match_driver_name: true → false".
    for (const auto& [field, value] : after.items())
        if (before[field] != value)
            change.changes.push_back(
                field + ": " + (before[field].is_string() ? before[field].get<std::string>() : before[field].dump()) +
                " \u2192 " + (value.is_string() ? value.get<std::string>() : value.dump()));
    std::vector<Submission> judged;
    // When the event's rules do not read, the event still changes but no file is judged again.
    const std::shared_ptr<const RulesReading> rules = rules_of(e);
    if (rules->rules)
        for (SubmissionLine& line : db_.judged_submissions(e.id))
            judged.push_back(judged_again(std::move(line.submission), e, line.driver, *rules->rules, change.changes));
    AuditRecord audit = stamped(audit_by(by, "change event", "event " + std::to_string(e.id)));
    audit.before = compact_json(before);
    Json recorded = after;
    recorded["changes"] = change.changes;
    audit.after = compact_json(recorded);
    // The event, the rejudged files and the record go to the database in one call; false means the
    // event was removed meanwhile.
    if (!db_.change_event(e, judged, audit)) change.refusal = refused(404, "no such event");
    return change;
}

Refusal LeagueService::remove_event(const Session& by, int64_t event_id) {
    const std::optional<Event> event = db_.event(event_id);
    if (!event) return refused(404, "no such event");
    AuditRecord audit = audit_by(by, "remove event", "event " + std::to_string(event_id));
    Json before = event_json(*event);
    before["season"] = event->season_id;
    audit.before = compact_json(before);
    // The database, not this method, decides whether files were sent, so a file arriving after the
    // lookup still keeps the event.
    switch (db_.remove_event(event_id, audit)) {
        case LeagueDb::Removal::removed: return {};
        case LeagueDb::Removal::no_such_event: return refused(404, "no such event");
        case LeagueDb::Removal::has_submissions:
            return refused(409, "files were sent to the event: it stays (change it, or withdraw its entrants)");
    }
    return {};
}

Submission LeagueService::judged_again(Submission s, const Event& event, const std::string& entrant, const Rules& rules,
                                       std::vector<std::string>& changes) {
    // The file is not read again: its stored analysis is judged by the new rules, and an analysis
    // that does not parse gives a discarded JSON value instead of throwing.
    RoundEntry entry = stored_entry(s.file_name, rules, Json::parse(s.analysis, nullptr, false));
    add_league_checks(entry, event, entrant);
    const bool was = s.allowed;
    s.allowed = entry.allowed();
    // Cleared first, so an entry without a ranking value stores no lap time instead of the old
    // one.
    s.lap_ms.reset();
    // Rounded to whole milliseconds, e.g. 83456.6 gives 83457.
    if (entry.rank_value) s.lap_ms = std::llround(*entry.rank_value);
    s.verdict = compact_json(verdict_json(entry.verdict));
    s.league_refusal = league_refusal(event, entrant, entry);
    // Only a file that turned allowed or not gets a line; a changed lap time alone is not listed.
    if (s.allowed != was) {
        std::string line = s.file_name + (s.allowed ? ": now allowed" : ": no longer allowed");
        if (!s.league_refusal.empty()) line += " (" + s.league_refusal + ")";
        changes.push_back(std::move(line));
    }
    return s;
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
    // The size is refused with 413 before the text is parsed.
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
    // Checked here too, since callers with an event at hand reach this overload directly.
    if (!event.final_at.empty()) return "the event's results are final; re-open it before changing its rules";
    const RulesReading rules = parse_rules(rules_text, "rules");
    if (!rules.rules) return rules.error;
    std::vector<Submission> judged;
    // Every judged file of the event is judged again by the new rules before anything is written.
    for (SubmissionLine& line : db_.judged_submissions(event.id))
        judged.push_back(judged_again(std::move(line.submission), event, line.driver, *rules.rules, changes));
    std::optional<AuditRecord> record;
    // Without an audit the record stays empty and the database is given none; with one, the old
    // and new rules and the turned verdicts are recorded.
    if (audit) {
        record = stamped(*audit);
        record->before = compact_json(Json{{"rules", event.rules}});
        record->after = compact_json(Json{{"rules", rules_text}, {"verdicts_changed", changes}});
    }
    db_.change_rules(event.id, rules_text, judged, record ? &*record : nullptr);
    return {};
}

Refusal LeagueService::change_own_password(const Session& by, const std::string& cookie, const std::string& current,
                                           const std::string& password) {
    const std::optional<LeagueDb::Login> account = db_.login(by.organiser);
    // The account is looked up by the session's name and must still have the session's id, so an
    // account removed and recreated under the same name is refused.
    if (!account || account->id != by.organiser_id || !password_matches(account->password_hash, current))
        return refused(403, "the current password is not right");
    // The current password is checked before the new one's size, so a wrong current password
    // always answers 403.
    if (Refusal refusal = password_refusal(password)) return refusal;
    const std::optional<std::string> hash = password_hash(password);
    if (!hash) return refused(500, "could not hash the password (out of memory)");
    // This session stays; the account's others end.
    const LeagueDb::AccountChange done =
        db_.set_password(by.organiser_id, *hash, token_hash(cookie), audit_by(by, "change password", by.organiser));
    if (done != LeagueDb::AccountChange::done) return refused(404, account_refusal_text(done, by.organiser));
    return {};
}

Refusal LeagueService::reset_password(const Session& by, int64_t account_id, const std::string& password) {
    // Only organisers may reset another's password; stewards change only their own.
    if (by.role != Role::organiser) return refused(403, "only an organiser resets a password");
    if (Refusal refusal = password_refusal(password)) return refusal;
    const std::optional<Account> account = db_.account(account_id);
    if (!account) return refused(404, "no such account");
    const std::optional<std::string> hash = password_hash(password);
    if (!hash) return refused(500, "could not hash the password (out of memory)");
    // Every session of the account ends, also the own one when resetting one's own.
    const LeagueDb::AccountChange done =
        db_.set_password(account_id, *hash, "", audit_by(by, "reset password", account->name));
    if (done != LeagueDb::AccountChange::done) return refused(404, account_refusal_text(done, account->name));
    return {};
}

Refusal LeagueService::remove_account(const Session& by, int64_t account_id) {
    if (by.role != Role::organiser) return refused(403, "only an organiser removes an account");
    const std::optional<Account> account = db_.account(account_id);
    if (!account) return refused(404, "no such account");
    AuditRecord audit = audit_by(by, "remove account", account->name);
    audit.before = compact_json(Json{{"name", account->name}, {"role", std::string(role_name(account->role))}});
    // The database refuses removing the last organiser; the lookup above only names the account in
    // the answers.
    switch (const LeagueDb::AccountChange done = db_.remove_account(account_id, audit)) {
        case LeagueDb::AccountChange::done: return {};
        case LeagueDb::AccountChange::no_such_account: return refused(404, "no such account");
        case LeagueDb::AccountChange::last_organiser: return refused(409, account_refusal_text(done, account->name));
    }
    return {};
}

int64_t LeagueService::add_planned_season(const std::string& name, const StandingsSettings& settings,
                                          std::vector<Event> events,
                                          const std::vector<std::vector<EventClass>>& classes,
                                          const AuditRecord& audit) {
    // The settings are stored as JSON text, and the record gets the time now unless it has one.
    return db_.add_season_with_events(name, standings_settings_json(settings).dump(), std::move(events), classes,
                                      stamped(audit));
}

std::string LeagueService::add_season_plan(const Season& season,
                                           const std::function<RulesReading(const std::string& path)>& rules_of,
                                           const AuditRecord& audit) {
    // Everything is checked and read into these lists before the database is touched, so any
    // refusal leaves the league unchanged.
    std::vector<Event> events;
    std::vector<std::vector<EventClass>> classes;
    for (const SeasonEvent& planned : season.events) {
        const std::string where = "event '" + planned.name + "' (line " + std::to_string(planned.line) + ")";
        if (const Refusal refusal = track_refusal(planned.track, planned.any_track))
            return where + ": " + refusal.reason + " (any_track = true)";
        if (const Refusal refusal = nul_refusal("a name", planned.name)) return where + ": " + refusal.reason;
        const RulesReading rules = rules_of(planned.rules_path);
        if (!rules.rules) return where + ": " + rules.error;
        // Ids are 0 and the final mark empty: the database gives the ids, and the event keeps its
        // rules' text, not the reading.
        events.push_back(Event{0, 0, planned.name, planned.track, planned.opens_at, planned.closes_at, rules.text,
                               planned.match_driver_name, "", planned.any_track});
        // One class list per event, at the event's index, even when it has no classes.
        classes.emplace_back();
        for (const SeasonClass& c : planned.classes) {
            const RulesReading class_rules = rules_of(c.rules_path);
            if (!class_rules.rules) return where + ", class '" + c.name + "': " + class_rules.error;
            classes.back().push_back(EventClass{0, 0, c.name, class_rules.text});
        }
    }
    AuditRecord record = audit;
    record.action = "import season";
    record.after = compact_json(Json{{"season", season.name},
                                     {"standings", standings_settings_json(season.standings)},
                                     {"events", season.events.size()}});
    // The new season's id is not needed by the command line or the page and is dropped.
    add_planned_season(season.name, season.standings, std::move(events), classes, record);
    return {};
}

std::string LeagueService::import_season(const std::string& path, const AuditRecord& audit) {
    const SeasonReading reading = read_season_file(path);
    if (!reading.season) return reading.error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Rules paths are read relative to the season file's folder.
    return add_season_plan(
        *reading.season, [&](const std::string& rules_path) { return read_rules_file((folder / rules_path).string()); },
        audit);
}

std::string LeagueService::import_sent_season(std::string_view season_text, const std::string& season_name,
                                              const std::map<std::string, std::string>& rules_files,
                                              const AuditRecord& audit) {
    const SeasonReading reading = parse_season(season_text, season_name);
    if (!reading.season) return reading.error;
    return add_season_plan(
        *reading.season,
        [&](const std::string& rules_path) {
            // Only the path's last part is used: "rules/monza.txt" looks for the sent file
            // "monza.txt".
            const std::string name = std::filesystem::path(rules_path).filename().string();
            const auto it = rules_files.find(name);
            if (it == rules_files.end()) {
                RulesReading missing;
                missing.error = "its rules file '" + name + "' was not among the files sent";
                return missing;
            }
            // A sent rules file larger than a rules file may be is refused without being parsed.
            if (it->second.size() > max_sent_rules_size) {
                RulesReading too_large;
                too_large.error = "its rules file '" + name + "' is larger than a rules file may be";
                return too_large;
            }
            RulesReading reading = parse_rules(it->second, name);
            if (reading.rules) reading.text = it->second;  // kept as the event's rules, as a file's text is
            return reading;
        },
        audit);
}

}  // namespace quelbix::server
