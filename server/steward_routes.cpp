/*
 * Serves the organising pages where stewards and organisers act on a league: decisions on
 * submitted files, points deductions, declaring an event final or re-opening it, a season's
 * standings settings, and the audit trail. Each POST handler first checks the session for the role
 * it needs and gathers the form into the call that does the work. On a Refusal it shows a refusal
 * page with a way back; otherwise it redirects back. StewardRoutes holds the LeagueService and an
 * Access built on its database, and mount_steward_routes shares one instance among every route.
 * event_stewarding_html, outside the class, builds the stewarding part of an event's page.
 */
#include "steward_routes.h"

#include <limits>
#include <map>
#include <memory>

#include "access.h"
#include "answers.h"
#include "audit_pages.h"
#include "html.h"
#include "shown_times.h"
#include "standings_pages.h"
#include "standings_settings_json.h"
#include "stewarding.h"

namespace quelbix::server {
namespace {

// This caps the HTML audit page only; the JSON export asks for every entry.
constexpr int64_t audit_page_entries = 500;

std::string kind_text(const Decision& d) {
    if (d.kind == "time_added") {
        // time_added amounts are thousandths of a second. Example: 5005 gives 5005 / 1000 = 5 and
        // 1000 + 5 = "1005", which minus its leading 1 is "005", so "+5.005 s".
        const std::string ms = std::to_string(1000 + d.amount % 1000);  // "1005": the thousandths with their zeros
        return "+" + std::to_string(d.amount / 1000) + "." + ms.substr(1) + " s";
    }
    if (d.kind == "disqualified") return "disqualified";
    if (d.kind == "verdict_allowed") return "allowed by the stewards";
    if (d.kind == "verdict_refused") return "refused by the stewards";
    // points_deducted amounts are hundredths of a point, the unit points_text takes. Any other
    // kind is shown by its raw name.
    if (d.kind == "points_deducted") return "\u2212" + points_text({d.amount}) + " points";
    return d.kind;
}

// An empty class name means the main rules.
std::string class_text(const std::string& name) { return name.empty() ? "main rules" : "class " + name; }

std::string option(const std::string& value, const std::string& text, bool selected = false) {
    // Both the value and the visible text are escaped here, so callers pass raw strings.
    return "<option value=\"" + html_escaped(value) + "\"" + (selected ? " selected" : "") + ">" + html_escaped(text) +
           "</option>";
}

std::string reason_field(const char* label = "Reason (shown with the decision)") {
    // The label is not escaped, so callers pass fixed text only. The reason field is required and
    // limited to 1000 characters in the form.
    return "<p><label>" + std::string(label) + "<br /><input type=\"text\" name=\"reason\" maxlength=\"1000\" "
           "required /></label></p>\n";
}

std::string withdraw_form(const Decision& d, const Session& session, const std::string& back) {
    // Posts to the decision's withdraw route with the CSRF field and carries back, so the handler
    // returns to the page the button was on.
    return "<form class=\"inline\" method=\"post\" action=\"/organise/decisions/" + std::to_string(d.id) +
           "/withdraw\">" + hidden_csrf(session) + "<input type=\"hidden\" name=\"back\" value=\"" + html_escaped(back) +
           "\" /><button type=\"submit\">Withdraw</button></form>";
}

// A decision as a table row: what, whose, why, who and when, in force or not.
std::string decision_row(LeagueDb& db, const Decision& d, const Session& session, const std::string& back,
                         bool changeable) {
    // A decision whose entrant cannot be found shows "?" instead of a name.
    const std::optional<Entrant> entrant = db.entrant(d.entrant_id);
    // The driver's name appears twice: under the decision, and in the wide Driver column.
    std::string row = "<tr><td>" + html_escaped(kind_text(d)) + "<span class=\"sub\">" +
                      html_escaped(entrant ? entrant->name : "?") + "</span></td><td class=\"wide\">" +
                      html_escaped(entrant ? entrant->name : "?") +
                      (d.submission_id ? " (file " + std::to_string(*d.submission_id) + ")" : std::string()) +
                      "</td><td class=\"wide\">" + html_escaped(class_text(d.class_name)) + "</td><td class=\"wrap\">" +
                      html_escaped(d.reason) + "</td><td class=\"wide\">" + html_escaped(d.given_by) + ", " +
                      time_html(d.given_at, TimeForm::short_form) + "</td><td>";
    // A withdrawn decision always shows who withdrew it and when, whatever changeable says; only
    // decisions still in force on a changeable page get the Withdraw button.
    if (!d.withdrawn_at.empty())
        row += "withdrawn by " + html_escaped(d.withdrawn_by) + ", " + time_html(d.withdrawn_at, TimeForm::short_form);
    else if (changeable)
        row += withdraw_form(d, session, back);
    else
        row += "in force";
    return row + "</td></tr>\n";
}

std::string decisions_table(LeagueDb& db, const std::vector<Decision>& decisions, const Session& session,
                            const std::string& back, bool changeable) {
    if (decisions.empty()) return "<p>No decision yet.</p>\n";
    std::string html = "<div class=\"scroll\"><table>\n<thead><tr><th>Decision</th><th class=\"wide\">Driver</th>"
                       "<th class=\"wide\">Counts in</th><th>Reason</th><th class=\"wide\">By</th><th></th></tr>"
                       "</thead>\n<tbody>\n";
    for (const Decision& d : decisions) html += decision_row(db, d, session, back, changeable);
    return html + "</tbody>\n</table></div>\n";
}

// Only a path of the organising pages: a form's way back is never another site.
std::string back_to(const httplib::Request& req, const std::string& otherwise) {
    // A value is accepted only if it starts with /organise and contains no "//", backslash, CR or
    // LF; anything else, an empty value included, falls back to otherwise. So "/organise/events/7"
    // passes, but "/organise//x" does not.
    const std::string back = req.get_param_value("back");
    if (back.rfind("/organise", 0) == 0 && back.find("//") == std::string::npos &&
        back.find_first_of("\\\r\n") == std::string::npos)
        return back;
    return otherwise;
}

void refused_page(httplib::Response& res, const Refusal& refusal, const std::string& back) {
    // The refusal's own status becomes the HTTP status, and its reason is shown escaped with a
    // full stop added.
    html_answer(res, refusal.status, "Refused",
                "<p class=\"failed\">" + html_escaped(refusal.reason) + ".</p>\n<p><a href=\"" + html_escaped(back) +
                    "\">Back</a></p>\n");
}

std::string settings_form(const SeasonRecord& season, const StandingsSettings& settings, const Session& session,
                          bool frozen) {
    const StandingsOptions& o = settings.options;
    std::string steps;
    // Tie-break steps are written space-separated, the form that change_settings splits again.
    for (const TieBreak step : o.tie_breaks) steps += (steps.empty() ? "" : " ") + std::string(tie_break_name(step));
    // min 0 and max 1000 match the range change_settings accepts for these counts.
    auto number = [](const char* label, const char* name, int value) {
        return "<p><label>" + std::string(label) + "<br /><input type=\"number\" name=\"" + name +
               "\" min=\"0\" max=\"1000\" value=\"" + std::to_string(value) + "\" /></label></p>\n";
    };
    std::string html = "<form method=\"post\" action=\"/organise/seasons/" + std::to_string(season.id) +
                       "/standings\">" + hidden_csrf(session) +
                       "<p><label>Points system (f1-2010, f1-2003, f1-1991, motogp, \"spread 25 1\" or a list like "
                       "\"25 18 15 12\")<br /><input type=\"text\" name=\"points\" value=\"" +
                       html_escaped(settings.points) + "\" required /></label></p>\n" +
                       number("Count only the best N results (0: all)", "best_of", o.best_of) +
                       number("Or drop the worst N results", "drop_worst", o.drop_worst) +
                       number("Events driven to be classified", "min_starts", o.min_starts) +
                       "<p><label>Tie-breaks in order (count_back, latest_best_result; empty: ties are shared)<br />"
                       "<input type=\"text\" name=\"tie_breaks\" value=\"" + html_escaped(steps) + "\" /></label></p>\n" +
                       number("Only a team's best N drivers per event count (0: all)", "team_best_drivers",
                              o.team_best_drivers);
    // When frozen, the form ends without a submit button, so the fields are shown but cannot be
    // sent; season_page adds the re-open form separately.
    html += frozen ? "<p class=\"failed\">Frozen: an event of the season has closed. Re-open the settings below to "
                     "change them.</p>\n</form>\n"
                   : "<p><button type=\"submit\">Change the standings settings</button></p></form>\n";
    return html;
}

class StewardRoutes {
public:
    // Access is built on the same database the league service uses.
    explicit StewardRoutes(LeagueService& league) : league_(league), access_(league.db()) {}

    void give(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        // On a null session the handler returns at once, leaving res as checked left it.
        if (!session) return;
        DecisionForm form;
        form.kind = req.get_param_value("kind");
        // whole_number gives an empty optional for text that is not a whole number, and that empty
        // value goes on to give_decision as it is.
        form.submission_id = whole_number(req.get_param_value("submission"));
        form.season_id = whole_number(req.get_param_value("season"));
        form.entrant_id = whole_number(req.get_param_value("entrant"));
        form.class_name = req.get_param_value("class");
        form.amount = req.get_param_value("amount");
        form.reason = req.get_param_value("reason");
        const std::string back = back_to(req, "/organise");
        int64_t id = 0;
        // A Refusal that tests true means the action was refused; on success the new id is written
        // to id.
        if (const Refusal refusal = give_decision(league_, *session, form, id)) return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void withdraw(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const std::string back = back_to(req, "/organise");
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        // The route captures digits only; an id that whole_number cannot read is passed on as 0.
        if (const Refusal refusal = withdraw_decision(league_, *session, id.value_or(0)))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void final(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const std::optional<Event> event = event_of(req);
        // A missing event answers 404 before any change is attempted.
        if (!event) return html_answer(res, 404, "Organise", "<p>No such event.</p>\n");
        // Here back is fixed to the event's organising page instead of being taken from the form.
        const std::string back = "/organise/events/" + std::to_string(event->id);
        if (const Refusal refusal = declare_final(league_, *session, *event)) return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void reopen(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const std::optional<Event> event = event_of(req);
        if (!event) return html_answer(res, 404, "Organise", "<p>No such event.</p>\n");
        const std::string back = "/organise/events/" + std::to_string(event->id);
        // The reason goes to reopen_event as it was typed; the form asks for it for the audit
        // trail.
        if (const Refusal refusal = reopen_event(league_, *session, *event, req.get_param_value("reason")))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    // The season's standings settings (organisers change them), its points
    // deductions (stewards give them) and links to its standings.
    void season_page(const httplib::Request& req, httplib::Response& res) {
        // Any logged-in session may view this page. Only organisers get the settings form and the
        // re-open form; everyone else sees a summary.
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        LeagueDb& db = league_.db();
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        const std::optional<SeasonRecord> season = id ? db.season(*id) : std::nullopt;
        if (!season) return html_answer(res, 404, "Organise", "<p>No such season.</p>\n");
        const StandingsSettingsReading settings = standings_settings_from_json(season->standings);
        // Whether the settings are frozen is worked out at render time from the current UTC time.
        const bool frozen = points_frozen(db, *season, utc_now());
        const std::string back = "/organise/seasons/" + std::to_string(season->id);
        // The empty name stands for the main rules and comes before the season's named classes.
        std::vector<std::string> classes = {""};
        for (std::string& c : db.season_classes(season->id)) classes.push_back(std::move(c));

        std::string body = "<h1>" + html_escaped(season->name) + "</h1>\n<p class=\"meta\">Standings:";
        for (const std::string& c : classes)
            body += " <a href=\"" + html_escaped(standings_path(season->id, c)) + "\">" +
                    html_escaped(c.empty() ? "main rules" : c) + "</a>";
        body += "</p>\n<h2>Standings settings</h2>\n";
        // Settings that cannot be read show their error instead of a form or a summary.
        if (!settings.settings)
            body += "<p class=\"failed\">" + html_escaped(settings.error) + "</p>\n";
        else if (session->role == "organiser")
            body += settings_form(*season, *settings.settings, *session, frozen);
        else
            body += "<p>" + html_escaped(standings_settings_summary(*settings.settings)) + "</p>\n";
        if (frozen && session->role == "organiser")
            body += "<form method=\"post\" action=\"" + back + "/reopen-points\">" + hidden_csrf(*session) +
                    reason_field("Why the settings must change (kept in the audit trail)") +
                    "<p><button type=\"submit\">Re-open the standings settings</button></p></form>\n";

        body += "<h2>Points deducted</h2>\n";
        std::vector<Decision> deductions;
        // Deductions are gathered class by class, main rules first, into one table whose rows can
        // be withdrawn.
        for (const std::string& c : classes)
            for (Decision& d : db.season_deductions(season->id, c)) deductions.push_back(std::move(d));
        body += decisions_table(db, deductions, *session, back, true);
        // The deduction form posts to the same decision route as the event forms, with the kind
        // fixed to points_deducted and back set to this season page, which back_to accepts.
        body += "<h3>Deduct points</h3>\n<form method=\"post\" action=\"/organise/decisions\">" + hidden_csrf(*session) +
                "<input type=\"hidden\" name=\"kind\" value=\"points_deducted\" /><input type=\"hidden\" "
                "name=\"season\" value=\"" + std::to_string(season->id) + "\" /><input type=\"hidden\" name=\"back\" "
                "value=\"" + back + "\" /><p><label>Driver<br /><select name=\"entrant\">";
        // db.entrants() takes no season, so this list is not narrowed to the season's entrants
        // here.
        for (const Entrant& e : db.entrants()) body += option(std::to_string(e.id), e.name);
        body += "</select></label></p>\n<p><label>In the standings of<br /><select name=\"class\">";
        for (const std::string& c : classes) body += option(c, c.empty() ? "main rules" : c);
        body += "</select></label></p>\n<p><label>Points<br /><input type=\"text\" name=\"amount\" inputmode=\"decimal\" "
                "required /></label></p>\n" + reason_field() + "<p><button type=\"submit\">Deduct</button></p></form>\n";
        html_answer(res, 200, season->name, body);
    }

    void change_settings(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::organiser);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        const std::string back = "/organise/seasons/" + std::to_string(id.value_or(0));
        // An empty field counts as 0. Text that is not a whole number from 0 to 1000 becomes -1,
        // which standings_settings then judges.
        auto count = [&](const char* name) {
            const std::string text = req.get_param_value(name);
            if (text.empty()) return 0;
            const std::optional<int64_t> n = whole_number(text);
            return n && *n >= 0 && *n <= 1000 ? static_cast<int>(*n) : -1;
        };
        std::vector<std::string> names;
        {
            // Commas and spaces both separate steps: "count_back, latest_best_result" gives
            // "count_back" and "latest_best_result", and runs of separators give no empty names.
            std::string text = req.get_param_value("tie_breaks");
            for (char& c : text)
                if (c == ',') c = ' ';
            std::size_t pos = 0;
            while ((pos = text.find_first_not_of(' ', pos)) != std::string::npos) {
                // When no space follows, end is npos, so substr takes the rest of the text and the
                // next search from npos ends the loop.
                const std::size_t end = text.find(' ', pos);
                names.push_back(text.substr(pos, end - pos));
                pos = end;
            }
        }
        // steps views the strings held by names, so names must stay alive until standings_settings
        // returns.
        const std::vector<std::string_view> steps(names.begin(), names.end());
        const StandingsSettingsReading settings =
            standings_settings(req.get_param_value("points"), count("best_of"), count("drop_worst"),
                               count("min_starts"), steps, count("team_best_drivers"));
        // A settings error answers 400 before any change is stored.
        if (!settings.settings) return refused_page(res, {400, settings.error}, back);
        if (const Refusal refusal = change_standings(league_, *session, id.value_or(0), *settings.settings))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void reopen_settings(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::organiser);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        const std::string back = "/organise/seasons/" + std::to_string(id.value_or(0));
        if (const Refusal refusal = reopen_points(league_, *session, id.value_or(0), req.get_param_value("reason")))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void audit_page(const httplib::Request& req, httplib::Response& res) {
        if (!access_.logged_in(req, res)) return;
        // The page notes its own cap and points to the JSON export for the full trail.
        html_answer(res, 200, "Audit trail",
                    audit_html(league_.db().audit_trail(audit_page_entries), utc_now()) +
                        "<p class=\"meta\">The newest " + std::to_string(audit_page_entries) +
                        " entries at most; all of them as <a href=\"/organise/audit.json\">JSON</a>.</p>\n");
    }

    void audit_export(const httplib::Request& req, httplib::Response& res) {
        if (!access_.logged_in(req, res)) return;
        // The int64_t maximum asks for the whole trail.
        json_answer(res, 200, audit_json(league_.db().audit_trail(std::numeric_limits<int64_t>::max())));
    }

private:
    std::optional<Event> event_of(const httplib::Request& req) {
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        return id ? league_.db().event(*id) : std::nullopt;
    }

    LeagueService& league_;
    Access access_;
};

}  // namespace

std::string event_stewarding_html(LeagueDb& db, const Event& event, const std::vector<Submission>& submissions,
                                  const Session& session) {
    const std::string id = std::to_string(event.id);
    const std::string back = "/organise/events/" + id;
    // A non-empty final_at marks the event final.
    const bool final = !event.final_at.empty();
    std::string html = "<h2>Results</h2>\n";
    // There are three states: final, with a re-open form; closed but provisional, with the
    // declare-final form; and still open, with neither.
    if (final) {
        html += "<p>Final since " + time_html(event.final_at) + ": the leaderboards are frozen. A correction needs the "
                "event re-opened.</p>\n<form method=\"post\" action=\"" + back + "/reopen\">" + hidden_csrf(session) +
                reason_field("Why it is re-opened (kept in the audit trail)") +
                "<p><button type=\"submit\">Re-open the results</button></p></form>\n";
    } else if (utc_now() >= event.closes_at) {
        html += "<p>Provisional. Once every decision is made, declare them final: the leaderboards are then kept as "
                "they stand.</p>\n<form method=\"post\" action=\"" + back + "/final\">" + hidden_csrf(session) +
                "<p><button type=\"submit\" class=\"main\">Declare the results final</button></p></form>\n";
    } else {
        html += "<p>Provisional: the window is still open.</p>\n";
    }
    // Decisions can be withdrawn only while the event is not final.
    html += "<h2>Decisions</h2>\n" + decisions_table(db, db.event_decisions(event.id), session, back, !final);
    // A final event, or one with no submitted files, gets no new-decision form.
    if (final || submissions.empty()) return html;

    std::map<int64_t, std::string> names;
    // names[...] below inserts an empty name for an entrant missing from this map, so such a file
    // is listed without a name.
    for (const Entrant& e : db.entrants()) names[e.id] = e.name;
    html += "<h3>New decision</h3>\n<form method=\"post\" action=\"/organise/decisions\">" + hidden_csrf(session) +
            "<input type=\"hidden\" name=\"back\" value=\"" + back + "\" /><p><label>File<br /><select name=\"submission\">";
    for (const Submission& s : submissions)
        html += option(std::to_string(s.id), std::to_string(s.id) + ": " + names[s.entrant_id] + ", " + s.file_name);
    // The seconds field is not required and is filled in for time added. The class select's empty
    // value stands for the event's own rules.
    html += "</select></label></p>\n<p><label>Decision<br /><select name=\"kind\">" +
            option("time_added", "time added (seconds below)") + option("disqualified", "disqualified") +
            option("verdict_allowed", "allowed although its rules refused it") +
            option("verdict_refused", "refused although its rules allowed it") +
            "</select></label></p>\n<p><label>Seconds added<br /><input type=\"text\" name=\"amount\" "
            "inputmode=\"decimal\" /></label></p>\n<p><label>Verdict of<br /><select name=\"class\">" +
            option("", "the event's rules");
    for (const EventClass& c : db.classes(event.id)) html += option(c.name, "class " + c.name);
    html += "</select></label></p>\n" + reason_field() + "<p><button type=\"submit\">Decide</button></p></form>\n";
    return html;
}

void mount_steward_routes(httplib::Server& http, LeagueService& league) {
    // One shared instance serves every route; logged wraps each member handler together with that
    // instance.
    const auto r = std::make_shared<StewardRoutes>(league);
    http.Post("/organise/decisions", logged(r, &StewardRoutes::give));
    // Routes with (\d+) give the captured number to the handler through req.matches[1].
    http.Post(R"(/organise/decisions/(\d+)/withdraw)", logged(r, &StewardRoutes::withdraw));
    http.Post(R"(/organise/events/(\d+)/final)", logged(r, &StewardRoutes::final));
    http.Post(R"(/organise/events/(\d+)/reopen)", logged(r, &StewardRoutes::reopen));
    http.Get(R"(/organise/seasons/(\d+))", logged(r, &StewardRoutes::season_page));
    http.Post(R"(/organise/seasons/(\d+)/standings)", logged(r, &StewardRoutes::change_settings));
    http.Post(R"(/organise/seasons/(\d+)/reopen-points)", logged(r, &StewardRoutes::reopen_settings));
    http.Get("/organise/audit", logged(r, &StewardRoutes::audit_page));
    // The dot is escaped, so the pattern matches only the literal "/organise/audit.json".
    http.Get(R"(/organise/audit\.json)", logged(r, &StewardRoutes::audit_export));
}

}  // namespace quelbix::server
