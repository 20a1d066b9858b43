// The service's stewarding operations: decisions and their withdrawal,
// final results and their re-opening, a season's standings settings and
// their re-opening. Each returns why it was refused, or nothing.
#include "league/stewarding.h"

#include <algorithm>

#include "db/league_db.h"
#include "league/audit_records.h"
#include "league/clock.h"
#include "league/league_service.h"
#include "league/standings_settings_json.h"

namespace quelbix::server {
namespace {

// The limit is in bytes, not characters, as the refusal message says.
constexpr std::size_t max_reason = 1000;

Refusal refused(int status, std::string reason) { return {status, std::move(reason)}; }

// A reason is required, blanks are not one, and it is kept short.
Refusal reason_refusal(const std::string& reason, const char* missing) {
    // A reason made only of spaces, tabs or line breaks counts as missing; the caller supplies the
    // message.
    if (reason.find_first_not_of(" \t\r\n") == std::string::npos) return refused(400, missing);
    // A Refusal tests true when it holds a refusal, which every `if (Refusal ...)` here relies on.
    if (Refusal refusal = nul_refusal("a reason", reason)) return refusal;
    if (reason.size() > max_reason) return refused(400, "a reason has at most 1000 bytes");
    return {};
}

// An empty name stands for the events' own rules and always counts as a class.
bool is_class_of(const std::vector<EventClass>& classes, const std::string& name) {
    return name.empty() ||
           std::any_of(classes.begin(), classes.end(), [&](const EventClass& c) { return c.name == name; });
}

bool is_one_of(const std::vector<std::string>& names, const std::string& name) {
    return name.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// Each kind but a points deduction concerns one submission; a deduction is against an entrant
// across a season.
bool on_a_file(DecisionKind kind) { return kind != DecisionKind::points_deducted; }

}  // namespace

Refusal nul_refusal(std::string_view what, std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return {};
    return refused(400, std::string(what) + " cannot hold a NUL byte");
}

// Reads plain decimal text as whole units of 10^-decimals: no sign or exponent, at most one dot
// and at most `decimals` digits after it. Example: "2.5" with 2 decimals gives whole 2 and
// fraction 5 (places 1), padded to 50; scale is 100, so units = 250. ".5" is accepted as 50.
std::optional<int64_t> decimal_units(const std::string& text, int decimals, int64_t max_units) {
    int64_t whole = 0, fraction = 0;
    int places = -1;
    // The 12-character cap keeps `whole` below 10^12, so multiplying it by the scales used here
    // (up to 1000) cannot overflow.
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (const char c : text) {
        if (c == '.') {
            if (places >= 0) return std::nullopt;
            places = 0;
        } else if (c >= '0' && c <= '9') {
            if (places < 0) {
                whole = whole * 10 + (c - '0');
            } else {
                // Extra digits are refused, not rounded: "2.555" at 2 decimals fails.
                if (++places > decimals) return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (places == 0) return std::nullopt;  // "5." is not a number written out
    // When there is no dot, places is -1, so the fraction is padded from 0; "5" at 3 decimals
    // gives fraction 0 and units 5000.
    for (int p = std::max(places, 0); p < decimals; ++p) fraction *= 10;
    int64_t scale = 1;
    for (int p = 0; p < decimals; ++p) scale *= 10;
    const int64_t units = whole * scale + fraction;
    // Zero is refused ("0.00" gives 0), as is anything above max_units.
    if (units <= 0 || units > max_units) return std::nullopt;
    return units;
}

Json decision_json(const Decision& d) {
    Json j = Json{{"kind", decision_kind_name(d.kind)},
                  {"entrant_id", d.entrant_id},
                  {"class", d.class_name},
                  {"reason", d.reason},
                  {"given_by", d.given_by},
                  {"given_at", d.given_at}};
    if (d.id) j["id"] = d.id;  // a decision being given has none yet: the trail's subject names it
    if (d.submission_id) j["submission_id"] = *d.submission_id;
    if (d.event_id) j["event_id"] = *d.event_id;
    if (d.season_id) j["season_id"] = *d.season_id;
    if (d.kind == DecisionKind::time_added) j["ms_added"] = d.amount;
    // Hundredths become points: 250 is shown as 2.5.
    if (d.kind == DecisionKind::points_deducted) j["points_deducted"] = static_cast<double>(d.amount) / 100.0;
    if (!d.withdrawn_at.empty()) {
        j["withdrawn_by"] = d.withdrawn_by;
        j["withdrawn_at"] = d.withdrawn_at;
    }
    return j;
}

// Checks the form, validates the fields of whichever kind was asked for, fills in a Decision and
// stores it with its audit record. `id` is set only when it succeeds.
Refusal LeagueService::give_decision(const Session& by, const DecisionForm& form, int64_t& id) {
    if (Refusal refusal = reason_refusal(form.reason, "a decision needs its reason")) return refusal;
    const std::optional<DecisionKind> kind = decision_kind_named(form.kind);
    if (!kind) return refused(400, "no such kind of decision");
    Decision d;
    d.kind = *kind;
    d.class_name = form.class_name;
    d.reason = form.reason;
    d.given_by = by.organiser;
    d.given_at = utc_now();

    if (!on_a_file(d.kind)) {
        // A deduction needs a season and an entrant that both exist, not a submission.
        if (!form.season_id || !db_.season(*form.season_id)) return refused(404, "no such season");
        if (!form.entrant_id || !db_.entrant(*form.entrant_id)) return refused(404, "no such entrant");
        if (!is_one_of(db_.season_classes(*form.season_id), d.class_name))
            return refused(400, "the season has no such class");
        // The cap of 100000 hundredths allows at most 1000 points.
        const std::optional<int64_t> hundredths = decimal_units(form.amount, 2, 100000);
        if (!hundredths) return refused(400, "give the points deducted as a number above 0, like 5 or 2.5");
        d.season_id = form.season_id;
        d.entrant_id = *form.entrant_id;
        d.amount = *hundredths;
    } else {
        // A form without a submission id is treated as naming no such submission.
        const std::optional<Submission> s = form.submission_id ? db_.submission(*form.submission_id) : std::nullopt;
        if (!s) return refused(404, "no such submission");
        const std::optional<Event> event = db_.event(s->event_id);
        if (!event) return refused(404, "no such event");
        // A final event's results are frozen, so no decision on its files can be given until it is
        // re-opened.
        if (!event->final_at.empty())
            return refused(409, "the event's results are final; re-open it before a correction");
        if (d.kind == DecisionKind::time_added) {
            // Seconds are read as milliseconds, at most 3600 s: "2.5" gives 2500.
            const std::optional<int64_t> ms = decimal_units(form.amount, 3, 3600 * 1000);
            if (!ms) return refused(400, "give the time added in seconds, above 0 and at most 3600, like 5 or 2.5");
            d.amount = *ms;
        }
        if (d.kind == DecisionKind::verdict_allowed || d.kind == DecisionKind::verdict_refused) {
            if (!is_class_of(db_.classes(event->id), d.class_name)) return refused(400, "the event has no such class");
        } else {
            // Clearing the class makes the decision count in every class of the file.
            d.class_name.clear();  // a time penalty or a disqualification is the file's, in every class
        }
        d.submission_id = s->id;
        d.event_id = s->event_id;
        d.entrant_id = s->entrant_id;
    }
    // The audit subject is empty because the id exists only after add_decision; decision_json
    // leaves out the id for the same reason.
    AuditRecord audit = audit_by(by, "decide " + std::string(decision_kind_name(d.kind)), "");
    audit.after = compact_json(decision_json(d));
    id = db_.add_decision(d, audit);
    return {};
}

Refusal LeagueService::withdraw_decision(const Session& by, int64_t id) {
    const std::optional<Decision> d = db_.decision(id);
    if (!d) return refused(404, "no such decision");
    // A false from the store at the end is reported with this same conflict.
    if (!d->withdrawn_at.empty()) return refused(409, "the decision was withdrawn before");
    if (d->event_id) {
        const std::optional<Event> event = db_.event(*d->event_id);
        // If the event is no longer found, the withdrawal goes ahead.
        if (event && !event->final_at.empty())
            return refused(409, "the event's results are final; re-open it before a correction");
    }
    AuditRecord audit = audit_by(by, "withdraw decision", "decision " + std::to_string(id));
    audit.before = compact_json(decision_json(*d));
    Decision after = *d;
    after.withdrawn_by = by.organiser;
    // The copy mirrors what the store records, so the audit's after state uses the audit's own
    // timestamp.
    after.withdrawn_at = audit.at;
    audit.after = compact_json(decision_json(after));
    if (!db_.withdraw_decision(id, by.organiser, audit)) return refused(409, "the decision was withdrawn before");
    return {};
}

Refusal LeagueService::declare_final(const Session& by, int64_t event_id) {
    const std::optional<Event> event = db_.event(event_id);
    if (!event) return refused(404, "no such event");
    // `now` is taken once and used both for the window check and as the final time that is stored.
    const std::string now = utc_now();
    if (!event->final_at.empty()) return refused(409, "the event's results are final already");
    // This compares text, so it needs both timestamps written in one sortable form.
    if (now < event->closes_at) return refused(409, "the event's window is still open");
    // These results are frozen into the event and also copied into the audit record.
    const Json results = final_results_json(db_, *event);
    AuditRecord audit = audit_by(by, "declare final", "event " + std::to_string(event->id));
    audit.after = compact_json(results);
    if (!db_.set_final(event->id, now, compact_json(results), audit))
        return refused(409, "the event's results are final already");
    return {};
}

Refusal LeagueService::reopen_event(const Session& by, int64_t event_id, const std::string& reason) {
    const std::optional<Event> event = db_.event(event_id);
    if (!event) return refused(404, "no such event");
    // Whether the event is final is checked before the reason, so a non-final event gets 409 even
    // when no reason was given.
    if (event->final_at.empty()) return refused(409, "the event is not final");
    if (Refusal refusal = reason_refusal(reason, "re-opening needs its reason")) return refusal;
    AuditRecord audit = audit_by(by, "re-open event", "event " + std::to_string(event->id));
    audit.before = compact_json(
        Json{{"final_at", event->final_at}, {"results", Json::parse(db_.final_results(event->id), nullptr, false)}});
    audit.after = compact_json(Json{{"reason", reason}});
    // Storing an empty final time and empty results opens the event again.
    if (!db_.set_final(event->id, "", "", audit)) return refused(409, "the event is not final");
    return {};
}

Refusal LeagueService::change_standings(const Session& by, int64_t season_id, const StandingsSettings& settings) {
    const std::optional<SeasonRecord> season = db_.season(season_id);
    if (!season) return refused(404, "no such season");
    const StandingsSettingsReading before = standings_settings_from_json(season->standings);
    // Stored text that cannot be read goes into the audit as a plain JSON string.
    const Json before_json = before.settings ? standings_settings_json(*before.settings) : Json(season->standings);
    const Json after_json = standings_settings_json(settings);
    // Settings that are unchanged pass even when frozen, since both sides are compared in their
    // normalised form.
    if (before_json == after_json) return {};
    // The settings freeze once any event of the season has closed by now, unless they were
    // re-opened.
    if (!season->points_reopened && db_.season_has_closed_event(season_id, utc_now()))
        return refused(409,
                       "the standings settings are frozen: an event of the season has closed; re-open them "
                       "first");
    AuditRecord audit = audit_by(by, "change standings settings", "season " + std::to_string(season_id));
    audit.before = compact_json(before_json);
    audit.after = compact_json(after_json);
    // A change made after re-opening freezes the settings again.
    db_.set_standings(season_id, after_json.dump(), false, audit);
    return {};
}

Refusal LeagueService::reopen_points(const Session& by, int64_t season_id, const std::string& reason) {
    const std::optional<SeasonRecord> season = db_.season(season_id);
    if (!season) return refused(404, "no such season");
    // This refuses when the settings are not frozen: either already re-opened or no event closed
    // yet.
    if (season->points_reopened || !db_.season_has_closed_event(season_id, utc_now()))
        return refused(409, "the standings settings are not frozen");
    if (Refusal refusal = reason_refusal(reason, "re-opening needs its reason")) return refusal;
    AuditRecord audit = audit_by(by, "re-open standings settings", "season " + std::to_string(season_id));
    audit.after = compact_json(Json{{"reason", reason}});
    // The settings text is kept as it is; only the re-opened flag is set.
    db_.set_standings(season_id, season->standings, true, audit);
    return {};
}

}  // namespace quelbix::server
