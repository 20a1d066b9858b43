/*
 * Builds the organisers' and stewards' pages from the desk models: each function copies its
 * model's fields into a View and renders one template. The event desk and the season desk share
 * decisions_html, which is given a path to come back to and whether decisions may still be
 * withdrawn. The session's role becomes flags that decide which forms a page offers, and each form
 * gets the session's csrf value. A submission's stored verdict is read here as JSON for its broken
 * rules, and a text that does not parse does not throw.
 */
#include "web/pages/organising_pages.h"

#include <map>

#include "round/check.h"
#include "season/points_system.h"
#include "season/standings_settings.h"
#include "state/time_text.h"
#include "web/pages/shown_times.h"

namespace quelbix::server {
namespace {

// The empty class name stands for the event's own rules, while a class named "Pro" shows as "class
// Pro".
std::string class_text(const std::string& name) { return name.empty() ? "main rules" : "class " + name; }

// The decisions as a table; those in force with a button that withdraws
// them (and comes back to `back`) while `changeable`.
SafeHtml decisions_html(const std::vector<DecisionLine>& decisions, const Session& session, const std::string& back,
                        bool changeable) {
    std::vector<View> rows;
    for (const DecisionLine& line : decisions) {
        const Decision& d = line.decision;
        // A decision counts as withdrawn as soon as it has a withdrawal time.
        const bool withdrawn = !d.withdrawn_at.empty();
        View row;
        row.text("kind", decision_text(d))
            .text("driver", line.driver)
            .flag("has_file", d.submission_id.has_value())
            .number("file", d.submission_id.value_or(0))
            .text("counts_in", class_text(d.class_name))
            .text("reason", d.reason)
            .text("given_by", d.given_by)
            .html("given_at_html", time_html(d.given_at, TimeForm::short_form))
            .flag("withdrawn", withdrawn)
            .text("withdrawn_by", d.withdrawn_by)
            .html("withdrawn_at_html", withdrawn ? time_html(d.withdrawn_at, TimeForm::short_form) : SafeHtml())
            .flag("withdrawable", !withdrawn && changeable)
            .flag("in_force", !withdrawn && !changeable)
            .number("id", d.id);
        rows.push_back(std::move(row));
    }
    // back is the path the withdraw button comes back to, and it goes with the session's csrf
    // value.
    return render(
        Template::decisions,
        View().flag("any", !decisions.empty()).list("decisions", rows).text("csrf", session.csrf).text("back", back));
}

std::vector<View> broken_rules(const std::string& verdict_json) {
    std::vector<View> out;
    // Parsed without exceptions, so an empty or broken verdict text gives a discarded value and,
    // on the next line, an empty list.
    const Json verdict = Json::parse(verdict_json, nullptr, false);
    // Only an object with a "broken" array yields rows. Anything else gives an empty list, which
    // the callers turn into has_broken false.
    if (!verdict.is_object() || !verdict.contains("broken") || !verdict["broken"].is_array()) return out;
    for (const Json& b : verdict["broken"]) {
        // Items that are not objects are skipped rather than shown as empty rows.
        if (!b.is_object()) continue;
        out.push_back(
            View()
                .text("key", b.value("key", ""))
                .text("value", b.contains("value")
                                   ? b["value"].dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)
                                   : "null")
                .text("test", b.value("test", "")));
    }
    return out;
}

}  // namespace

std::string decision_text(const Decision& d) {
    switch (d.kind) {
        case DecisionKind::time_added: {
            // amount holds thousandths of a second. Adding 1000 pads the remainder to four digits,
            // and dropping the first digit keeps three. So 5005 gives "1005", then "005", then
            // "+5.005 s", and 12000 gives "+12.000 s".
            const std::string ms = std::to_string(1000 + d.amount % 1000);  // "1005": the thousandths with their zeros
            return "+" + std::to_string(d.amount / 1000) + "." + ms.substr(1) + " s";
        }
        case DecisionKind::disqualified: return "disqualified";
        case DecisionKind::verdict_allowed: return "allowed by the stewards";
        case DecisionKind::verdict_refused: return "refused by the stewards";
        // U+2212 is the minus sign, not a hyphen, and the number itself comes from points_text.
        case DecisionKind::points_deducted: return "\u2212" + points_text({d.amount}) + " points";
    }
    // A kind outside the switch gives an empty text.
    return {};
}

SafeHtml organiser_desk_html(const OrganiserDesk& desk) {
    std::vector<View> events, seasons, entrants;
    // An event counts as final once final_at holds any text. Its window fragment is worked out
    // against desk.now.
    for (const Event& e : desk.events)
        events.push_back(View()
                             .number("id", e.id)
                             .text("name", e.name)
                             .text("track", e.track)
                             .html("window_html", window_html(e, desk.now))
                             .flag("final", !e.final_at.empty()));
    for (const SeasonName& s : desk.seasons) seasons.push_back(View().number("id", s.id).text("name", s.name));
    for (const Entrant& e : desk.entrants)
        entrants.push_back(View()
                               .number("id", e.id)
                               .text("name", e.name)
                               .flag("has_team", !e.team.empty())
                               .text("team", e.team)
                               .flag("withdrawn", e.withdrawn));
    // A steward's work is the events' decisions and results.
    return render(Template::organise, View()
                                          .text("organiser", desk.session.organiser)
                                          .text("csrf", desk.session.csrf)
                                          .list("events", events)
                                          .list("seasons", seasons)
                                          .flag("organiser_role", desk.session.role == Role::organiser)
                                          .list("entrants", entrants));
}

SafeHtml upload_link_html(const NewLink& link, const std::string& address) {
    return render(Template::upload_link,
                  View().number("id", link.entrant_id).text("entrant", link.entrant).text("address", address));
}

SafeHtml event_desk_html(const EventDesk& desk, const Session& session) {
    const Event& event = desk.event;
    // A final event offers no withdraw buttons, sets can_decide off, and sets neither open nor
    // closed.
    const bool final = !event.final_at.empty();
    std::vector<View> submissions, classes;
    for (const SubmissionLine& line : desk.submissions) {
        const Submission& s = line.submission;
        // The broken rules come from the submission's stored verdict JSON, and an empty list sets
        // has_broken off.
        std::vector<View> broken = broken_rules(s.verdict);
        submissions.push_back(View()
                                  .number("id", s.id)
                                  .html("received_html", time_html(s.received_at, TimeForm::short_form))
                                  .text("driver", line.driver)
                                  .flag("withdrawn", line.withdrawn)
                                  .text("file", s.file_name)
                                  .flag("allowed", s.allowed)
                                  .flag("has_broken", !broken.empty())
                                  .list("broken", broken)
                                  .text("lap", s.lap_ms && *s.lap_ms > 0
                                                   ? lap_time_text(static_cast<uint32_t>(*s.lap_ms)).c_str()
                                                   : std::string()));
    }
    for (const EventClass& c : desk.classes) classes.push_back(View().text("name", c.name));
    // The path the decision forms come back to: event 12 gives "/organise/events/12".
    const std::string back = "/organise/events/" + std::to_string(event.id);
    // open and closed compare desk.now with closes_at. For an event that is not final, a now equal
    // to closes_at already counts as closed. Decisions can be withdrawn only while the event is
    // not final, and can_decide also needs at least one submission.
    return render(Template::event_desk,
                  View()
                      .number("id", event.id)
                      .text("name", event.name)
                      .text("track", event.track)
                      .flag("any_track", event.any_track)
                      .flag("match_driver_name", event.match_driver_name)
                      .text("opens_at", event.opens_at)
                      .text("closes_at", event.closes_at)
                      .html("window_html", window_html(event, desk.now))
                      .number("count", static_cast<int64_t>(desk.submissions.size()))
                      .flag("any", !desk.submissions.empty())
                      .list("submissions", submissions)
                      .text("csrf", session.csrf)
                      .flag("final", final)
                      .html("final_html", final ? time_html(event.final_at) : SafeHtml())
                      .flag("closed", !final && desk.now >= event.closes_at)
                      .flag("open", !final && desk.now < event.closes_at)
                      .html("decisions_html", decisions_html(desk.decisions, session, back, !final))
                      .flag("can_decide", !final && !desk.submissions.empty())
                      .list("classes", classes)
                      .flag("organiser_role", session.role == Role::organiser)
                      .text("rules", event.rules));
}

SafeHtml changes_html(const std::string& title, const std::vector<std::string>& changes, const std::string& back) {
    std::vector<View> lines;
    // One View per change, in the order given, each line escaped like any text.
    for (const std::string& c : changes) lines.push_back(View().text("line", c));
    return render(Template::changes, View().text("title", title).list("changes", lines).text("back", back));
}

SafeHtml entrant_desk_html(const EntrantDesk& desk, const Session& session) {
    std::map<int64_t, std::string> event_names;
    // Maps event ids to names for the submission rows. operator[] inserts an empty name for a
    // missing id, so a submission whose event is not in desk.events shows an empty event name.
    for (const Event& e : desk.events) event_names[e.id] = e.name;
    std::vector<View> submissions;
    for (const Submission& s : desk.submissions)
        submissions.push_back(View()
                                  .number("event_id", s.event_id)
                                  .text("event", event_names[s.event_id])
                                  .html("received_html", time_html(s.received_at, TimeForm::short_form))
                                  .text("file", s.file_name)
                                  .flag("allowed", s.allowed)
                                  .flag("has_refusal", !s.league_refusal.empty())
                                  .text("refusal", s.league_refusal)
                                  .text("lap", s.lap_ms && *s.lap_ms > 0
                                                   ? lap_time_text(static_cast<uint32_t>(*s.lap_ms)).c_str()
                                                   : std::string()));
    const Entrant& e = desk.entrant;
    return render(Template::entrant_desk, View()
                                              .number("id", e.id)
                                              .text("name", e.name)
                                              .flag("has_team", !e.team.empty())
                                              .text("team", e.team)
                                              .flag("withdrawn", e.withdrawn)
                                              .number("count", static_cast<int64_t>(desk.submissions.size()))
                                              .flag("any", !desk.submissions.empty())
                                              .list("submissions", submissions)
                                              .text("csrf", session.csrf));
}

SafeHtml accounts_html(const AccountsDesk& desk) {
    // Each account row carries the role flag and the csrf value of its own, next to the page's
    // copies.
    const bool organiser = desk.session.role == Role::organiser;
    std::vector<View> accounts;
    for (const Account& a : desk.accounts)
        accounts.push_back(View()
                               .number("id", a.id)
                               .text("name", a.name)
                               .text("role", role_name(a.role))
                               .flag("organiser_role", organiser)
                               .text("csrf", desk.session.csrf));
    return render(Template::accounts, View()
                                          .text("me", desk.session.organiser)
                                          .flag("organiser_role", organiser)
                                          .list("accounts", accounts)
                                          .text("csrf", desk.session.csrf));
}

SafeHtml season_desk_html(const SeasonDesk& desk, const Session& session) {
    const SeasonRecord& season = desk.season;
    const bool organiser = session.role == Role::organiser;
    std::vector<View> standings, classes, entrants;
    // An empty entry in desk.classes stands for the main rules, whose link has no query. Any other
    // class name goes into the query url-encoded: class "Pro Am" of season 3 gives
    // "/seasons/3/standings?class=Pro%20Am".
    for (const std::string& c : desk.classes) {
        const std::string label = c.empty() ? "main rules" : c;
        std::string href = "/seasons/" + std::to_string(season.id) + "/standings";
        if (!c.empty()) href += "?class=" + url_encoded(c);
        standings.push_back(View().text("href", href).text("label", label));
        // The classes list keeps the raw name as its value, empty for the main rules, next to the
        // readable label.
        classes.push_back(View().text("value", c).text("label", label));
    }
    for (const Entrant& e : desk.entrants) entrants.push_back(View().number("id", e.id).text("name", e.name));
    const std::string back = "/organise/seasons/" + std::to_string(season.id);
    View view;
    view.number("id", season.id)
        .text("name", season.name)
        .list("standings", standings)
        .flag("unreadable", !desk.settings.settings)
        .text("error", desk.settings.error)
        .flag("settings_form", desk.settings.settings && organiser)
        .flag("summary_only", desk.settings.settings && !organiser)
        .flag("frozen", desk.frozen)
        .flag("can_reopen", desk.frozen && organiser)
        .text("csrf", session.csrf)
        .html("deductions_html", decisions_html(desk.deductions, session, back, true))
        .list("entrants", entrants)
        .list("classes", classes);
    // The settings' own values are set only when the settings could be read. Without them, the
    // View has none of these keys.
    if (desk.settings.settings) {
        const StandingsSettings& settings = *desk.settings.settings;
        const StandingsOptions& o = settings.options;
        std::string steps;
        for (const TieBreak step : o.tie_breaks)
            steps += (steps.empty() ? "" : " ") + std::string(tie_break_name(step));
        view.text("points", settings.points)
            .number("best_of", o.best_of)
            .number("drop_worst", o.drop_worst)
            .number("min_starts", o.min_starts)
            .text("tie_breaks", steps)
            .number("team_best_drivers", o.team_best_drivers)
            .text("summary", standings_settings_summary(settings));
    }
    return render(Template::season_desk, view);
}

}  // namespace quelbix::server
