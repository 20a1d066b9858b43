/*
 * Checks and records what stewards and organisers decide after files are judged, with each refusal
 * returned as a status and a reason, and a zero status meaning the change was made. give_decision
 * sorts a form by kind into a season points deduction or a decision on one file. It turns typed
 * amounts into whole units with decimal_units and writes the decision with an audit record whose
 * after value is decision_json. Withdrawing a decision, or giving one on a file, is refused while
 * the event's results are final, and only reopen_event clears that state. change_standings and
 * reopen_points share points_frozen: a season's settings freeze once any of its events has closed,
 * and a re-opening lifts that until the next change.
 */
#include "stewarding.h"

#include "access.h"
#include "leaderboard.h"
#include "standings_settings_json.h"

namespace quelbix::server {
namespace {

// This limit has to agree with the number in the refusal text that reason_refusal sends.
constexpr std::size_t max_reason = 1000;

// Dumps compactly and replaces invalid UTF-8 rather than throwing, so a reason or name with bad
// bytes cannot stop an audit record from being written.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace); }

// A positive decimal with at most `decimals` places, in units of
// 10^-decimals: "2.5" with 3 places is 2500.
std::optional<int64_t> decimal_units(const std::string& text, int decimals, int64_t max_units) {
    // The digits before and after the dot are summed apart; places stays -1 until a dot is seen,
    // then counts the digits after it.
    int64_t whole = 0, fraction = 0;
    int places = -1;
    // The 12-character cap keeps whole * scale far below the int64 range for the scales used here,
    // before max_units is checked.
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (const char c : text) {
        if (c == '.') {
            if (places >= 0) return std::nullopt;
            places = 0;
        } else if (c >= '0' && c <= '9') {
            if (places < 0) {
                whole = whole * 10 + (c - '0');
            } else {
                // More digits after the dot than allowed is refused, not rounded: "2.555" with 2
                // places is refused.
                if (++places > decimals) return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (places == 0) return std::nullopt;  // "5." is not a number written out
    // Pads the fraction out to the full scale. With "2.5" and 3 places, places is 1 and fraction 5
    // becomes 500. With no dot, places is -1, the loop starts at 0, and the fraction stays 0.
    for (int p = std::max(places, 0); p < decimals; ++p) fraction *= 10;
    int64_t scale = 1;
    for (int p = 0; p < decimals; ++p) scale *= 10;
    // With "2.5" and 3 places: 2 * 1000 + 500 = 2500. The check below refuses "0" or "0.00" (units
    // 0), and refuses anything above max_units.
    const int64_t units = whole * scale + fraction;
    if (units <= 0 || units > max_units) return std::nullopt;
    return units;
}

Refusal refused(int status, std::string reason) { return {status, std::move(reason)}; }

// A reason is required, blanks are not one, and it is kept short.
Refusal reason_refusal(const std::string& reason, const char* missing) {
    // A reason made only of spaces, tabs or line breaks counts as missing, and so does an empty
    // one.
    if (reason.find_first_not_of(" \t\r\n") == std::string::npos) return refused(400, missing);
    // The size is counted in bytes, so a reason in a multi-byte script reaches the limit with
    // fewer characters.
    if (reason.size() > max_reason) return refused(400, "a reason has at most 1000 bytes");
    return {};
}

// An empty class name stands for the event's own rules and is always accepted.
bool is_class_of(LeagueDb& db, int64_t event_id, const std::string& name) {
    if (name.empty()) return true;
    for (const EventClass& c : db.classes(event_id))
        if (c.name == name) return true;
    return false;
}

// As is_class_of, but against the classes of a season rather than those of one event.
bool is_season_class(LeagueDb& db, int64_t season_id, const std::string& name) {
    if (name.empty()) return true;
    for (const std::string& c : db.season_classes(season_id))
        if (c == name) return true;
    return false;
}

}  // namespace

// Amounts are stored as integers and shown by kind: time_added as milliseconds, a deduction in
// hundredths divided by 100, so 250 is shown as 2.5. Any other kind shows no amount.
Json decision_json(const Decision& d) {
    Json j = Json{{"kind", d.kind}, {"entrant_id", d.entrant_id}, {"class", d.class_name},
                  {"reason", d.reason}, {"given_by", d.given_by}, {"given_at", d.given_at}};
    if (d.id) j["id"] = d.id;  // a decision being given has none yet: the trail's subject names it
    if (d.submission_id) j["submission_id"] = *d.submission_id;
    if (d.event_id) j["event_id"] = *d.event_id;
    if (d.season_id) j["season_id"] = *d.season_id;
    if (d.kind == "time_added") j["ms_added"] = d.amount;
    if (d.kind == "points_deducted") j["points_deducted"] = static_cast<double>(d.amount) / 100.0;
    if (!d.withdrawn_at.empty()) {
        j["withdrawn_by"] = d.withdrawn_by;
        j["withdrawn_at"] = d.withdrawn_at;
    }
    return j;
}

// id is written only when the decision is stored, so on a refusal the caller's value is left as it
// was.
Refusal give_decision(LeagueService& league, const Session& by, const DecisionForm& form, int64_t& id) {
    LeagueDb& db = league.db();
    Decision d;
    d.kind = form.kind;
    d.class_name = form.class_name;
    d.reason = form.reason;
    d.given_by = by.organiser;
    d.given_at = utc_now();
    if (Refusal refusal = reason_refusal(form.reason, "a decision needs its reason")) return refusal;

    // A deduction applies to the season's standings, not to a file, so it needs a season, an
    // entrant and a class of that season, and it has no event to be final.
    if (d.kind == "points_deducted") {
        if (!form.season_id || !db.season(*form.season_id)) return refused(404, "no such season");
        if (!form.entrant_id || !db.entrant(*form.entrant_id)) return refused(404, "no such entrant");
        if (!is_season_class(db, *form.season_id, d.class_name)) return refused(400, "the season has no such class");
        // Points in hundredths, at most 100000 (1000 points): "2.5" becomes 250.
        const std::optional<int64_t> hundredths = decimal_units(form.amount, 2, 100000);
        if (!hundredths) return refused(400, "give the points deducted as a number above 0, like 5 or 2.5");
        d.season_id = form.season_id;
        d.entrant_id = *form.entrant_id;
        d.amount = *hundredths;
    } else if (d.kind == "time_added" || d.kind == "disqualified" || d.kind == "verdict_allowed" ||
               d.kind == "verdict_refused") {
        // The kinds on a file need an existing submission, and they take the event, and its final
        // state, from that submission.
        const std::optional<Submission> s = form.submission_id ? db.submission(*form.submission_id) : std::nullopt;
        if (!s) return refused(404, "no such submission");
        const std::optional<Event> event = db.event(s->event_id);
        if (!event) return refused(404, "no such event");
        if (!event->final_at.empty())
            return refused(409, "the event's results are final; re-open it before a correction");
        if (d.kind == "time_added") {
            // Seconds become milliseconds, capped at one hour: "2.5" becomes 2500 and "3600"
            // becomes 3600000.
            const std::optional<int64_t> ms = decimal_units(form.amount, 3, 3600 * 1000);
            if (!ms) return refused(400, "give the time added in seconds, above 0 and at most 3600, like 5 or 2.5");
            d.amount = *ms;
        }
        if (d.kind == "verdict_allowed" || d.kind == "verdict_refused") {
            if (!is_class_of(db, event->id, d.class_name)) return refused(400, "the event has no such class");
        } else {
            d.class_name.clear();  // a time penalty or a disqualification is the file's, in every class
        }
        // The event and the entrant come from the submission, so any entrant_id in the form is
        // ignored for these kinds.
        d.submission_id = s->id;
        d.event_id = s->event_id;
        d.entrant_id = s->entrant_id;
    } else {
        return refused(400, "no such kind of decision");
    }
    // The subject is left empty because the decision has no id until add_decision returns.
    AuditRecord audit = audit_by(by, "decide " + d.kind, "");
    audit.after = dumped(decision_json(d));
    id = db.add_decision(d, audit);
    return {};
}

// A season deduction has no event_id, so it can be withdrawn at any time. An event_id whose event
// is gone does not block the withdrawal either.
Refusal withdraw_decision(LeagueService& league, const Session& by, int64_t id) {
    LeagueDb& db = league.db();
    const std::optional<Decision> d = db.decision(id);
    if (!d) return refused(404, "no such decision");
    if (!d->withdrawn_at.empty()) return refused(409, "the decision was withdrawn before");
    if (d->event_id) {
        const std::optional<Event> event = db.event(*d->event_id);
        if (event && !event->final_at.empty())
            return refused(409, "the event's results are final; re-open it before a correction");
    }
    AuditRecord audit = audit_by(by, "withdraw decision", "decision " + std::to_string(id));
    audit.before = dumped(decision_json(*d));
    Decision after = *d;
    after.withdrawn_by = by.organiser;
    // The after value takes the audit record's time, so the trail shows one moment for the
    // withdrawal.
    after.withdrawn_at = audit.at;
    audit.after = dumped(decision_json(after));
    // A false return from the database gets the same 409 as a decision found withdrawn by the
    // check above.
    if (!db.withdraw_decision(id, by.organiser, audit)) return refused(409, "the decision was withdrawn before");
    return {};
}

// now is read once, so the same moment is compared with closes_at and stored as final_at.
Refusal declare_final(LeagueService& league, const Session& by, const Event& event) {
    const std::string now = utc_now();
    if (!event.final_at.empty()) return refused(409, "the event's results are final already");
    // The timestamps are compared as text, so this depends on closes_at and utc_now sharing one
    // fixed-width form.
    if (now < event.closes_at) return refused(409, "the event's window is still open");
    // The results are worked out once and stored both as the frozen results and as the audit
    // record's after value.
    const Json results = final_results_json(league.db(), event);
    AuditRecord audit = audit_by(by, "declare final", "event " + std::to_string(event.id));
    audit.after = dumped(results);
    if (!league.db().set_final(event.id, now, dumped(results), audit))
        return refused(409, "the event's results are final already");
    return {};
}

Refusal reopen_event(LeagueService& league, const Session& by, const Event& event, const std::string& reason) {
    if (event.final_at.empty()) return refused(409, "the event is not final");
    if (Refusal refusal = reason_refusal(reason, "re-opening needs its reason")) return refusal;
    AuditRecord audit = audit_by(by, "re-open event", "event " + std::to_string(event.id));
    // The before value keeps the final time and the stored results. They are parsed without
    // exceptions, so stored text that is not JSON does not throw here.
    audit.before = Json{{"final_at", event.final_at}, {"results", Json::parse(league.db().final_results(event.id),
                                                                              nullptr, false)}}
                       .dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    audit.after = dumped(Json{{"reason", reason}});
    // An empty final time and empty results mark the event as not final again.
    if (!league.db().set_final(event.id, "", "", audit)) return refused(409, "the event is not final");
    return {};
}

// With no events, or none closed yet, the settings are not frozen. Once one event's closes_at is
// at or before now they are frozen, unless points_reopened is set.
bool points_frozen(LeagueDb& db, const SeasonRecord& season, const std::string& now) {
    if (season.points_reopened) return false;
    for (const Event& e : db.season_events(season.id))
        if (e.closes_at <= now) return true;
    return false;
}

Refusal change_standings(LeagueService& league, const Session& by, int64_t season_id,
                         const StandingsSettings& settings) {
    LeagueDb& db = league.db();
    const std::optional<SeasonRecord> season = db.season(season_id);
    if (!season) return refused(404, "no such season");
    const StandingsSettingsReading before = standings_settings_from_json(season->standings);
    // When the stored settings cannot be read, the raw stored JSON is compared instead, so any
    // valid new settings count as a change.
    const Json before_json = before.settings ? standings_settings_json(*before.settings) : Json(season->standings);
    const Json after_json = standings_settings_json(settings);
    // Settings equal to the stored ones are accepted with no audit record and no frozen check,
    // even while frozen.
    if (before_json == after_json) return {};
    if (points_frozen(db, *season, utc_now()))
        return refused(409, "the standings settings are frozen: an event of the season has closed; re-open them "
                            "first");
    AuditRecord audit = audit_by(by, "change standings settings", "season " + std::to_string(season_id));
    audit.before = dumped(before_json);
    audit.after = dumped(after_json);
    // A change made after re-opening freezes the settings again.
    db.set_standings(season_id, after_json.dump(), false, audit);
    return {};
}

Refusal reopen_points(LeagueService& league, const Session& by, int64_t season_id, const std::string& reason) {
    LeagueDb& db = league.db();
    const std::optional<SeasonRecord> season = db.season(season_id);
    if (!season) return refused(404, "no such season");
    // Re-opening is refused unless the settings are frozen, so a season with no closed event
    // cannot be re-opened.
    if (!points_frozen(db, *season, utc_now())) return refused(409, "the standings settings are not frozen");
    if (Refusal refusal = reason_refusal(reason, "re-opening needs its reason")) return refusal;
    AuditRecord audit = audit_by(by, "re-open standings settings", "season " + std::to_string(season_id));
    audit.after = dumped(Json{{"reason", reason}});
    // Writes back the stored settings unchanged, with the re-opened flag set to true.
    db.set_standings(season_id, season->standings, true, audit);
    return {};
}

}  // namespace quelbix::server
