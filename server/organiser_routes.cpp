/*
 * Serves the organiser's part of the site: login and logout through a session cookie, a dashboard,
 * forms that add entrants, seasons and events or import a season, an event's submissions page, a
 * rules change, and a submission's report or stored file. mount_organiser_routes first mounts the
 * steward routes, then registers every handler of one shared OrganiserRoutes, each wrapped by
 * logged. Every handler except the login pair first asks Access: logged_in for pages that only
 * show, checked for forms that change the league. Each of them returns at once when no session
 * comes back. Changes go to LeagueDb with a record from audit_by, and rules and season imports go
 * through LeagueService.
 */
#include "organiser_routes.h"

#include <cstdio>
#include <map>
#include <memory>

#include "access.h"
#include "answers.h"
#include "demo.h"
#include "html.h"
#include "secrets.h"
#include "steward_routes.h"
#include "shown_times.h"
#include "state/time_text.h"

namespace quelbix::server {
namespace {

// Twelve hours, 43200 seconds, used both as the stored session's expiry and as the cookie's
// Max-Age, so the two end together.
constexpr long long session_seconds = 12 * 3600;

// Label and value are HTML-escaped, but type and name are inserted as given, so only fixed texts
// from this file are passed for them. Every field is required, so the browser refuses it empty;
// handlers still check the values that matter.
std::string field(const std::string& label, const std::string& name, const std::string& type = "text",
                  const std::string& value = "") {
    return "<p><label>" + html_escaped(label) + "<br /><input type=\"" + type + "\" name=\"" + name + "\" value=\"" +
           html_escaped(value) + "\" required /></label></p>\n";
}

// One instance, shared by pointer, answers every route, so it keeps no state from one request to
// the next beyond the service and its Access.
class OrganiserRoutes {
public:
    explicit OrganiserRoutes(LeagueService& league) : league_(league), access_(league.db()) {}

    // Needs no session: it only shows the form that posts name and password back to /login.
    void login_form(const httplib::Request&, httplib::Response& res) {
        html_answer(res, 200, "Organiser login",
             "<h1>Organiser login</h1>\n<form method=\"post\" action=\"/login\">\n" + field("Name", "name") +
                 field("Password", "password", "password") + "<p><button type=\"submit\">Log in</button></p>\n</form>\n");
    }

    // An unknown name, a missing id and a wrong password all give the same 403 page, so the answer
    // does not tell which one failed. On success a fresh token goes to the browser as the cookie,
    // while the database keeps only its hash, the organiser id, a second new token and the expiry.
    void login(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("name");
        const std::optional<std::string> hash = league_.db().organiser_password_hash(name);
        const std::optional<int64_t> id = league_.db().organiser_id(name);
        if (!hash || !id || !password_matches(*hash, req.get_param_value("password"))) {
            html_answer(res, 403, "Organiser login", "<h1>Organiser login</h1>\n<p class=\"failed\">Wrong name or password.</p>\n"
                                              "<p><a href=\"/login\">Try again</a></p>\n");
            return;
        }
        const std::string id_token = new_token();
        league_.db().add_session(*id, token_hash(id_token), new_token(), utc_in(session_seconds));
        res.set_header("Set-Cookie", std::string(session_cookie) + "=" + id_token +
                                         "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                         std::to_string(session_seconds));
        redirect(res, "/organise");
    }

    // Asks checked for Role::steward, where the other forms use its default. The session row is
    // found by the hash of the cookie's token, and the cookie is overwritten empty with Max-Age=0
    // so the browser drops it.
    void logout(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        league_.db().remove_session(token_hash(cookie(req, session_cookie)));
        res.set_header("Set-Cookie", std::string(session_cookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        redirect(res, "/");
    }

    // Every session sees the events with their windows and final mark, the seasons and the audit
    // link; only the role "organiser" also gets the entrants with their link buttons and the forms
    // below. Each form carries the session's hidden_csrf.
    void dashboard(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        LeagueDb& db = league_.db();
        std::string body = "<h1>Organise</h1>\n<p class=\"meta\">Logged in as " + html_escaped(session->organiser) +
                           ".</p>\n<form method=\"post\" action=\"/logout\">" + hidden_csrf(*session) +
                           "<button type=\"submit\">Log out</button></form>\n<h2>Events</h2>\n<ul>\n";
        // One timestamp serves the whole list, so every event's window is shown against the same
        // moment.
        const std::string now = utc_now();
        for (const Event& e : db.events())
            body += "<li><a href=\"/organise/events/" + std::to_string(e.id) + "\">" + html_escaped(e.name) + "</a> (" +
                    html_escaped(e.track) + ") &middot; " + window_html(e, now) +
                    (e.final_at.empty() ? "" : " &middot; final") + "</li>\n";
        body += "</ul>\n<h2>Seasons</h2>\n<ul>\n";
        for (const auto& [id, name] : db.seasons())
            body += "<li><a href=\"/organise/seasons/" + std::to_string(id) + "\">" + html_escaped(name) + "</a></li>\n";
        body += "</ul>\n<p><a href=\"/organise/audit\">Audit trail</a></p>\n";
        // A steward's work is the events' decisions and results.
        if (session->role != "organiser") return html_answer(res, 200, "Organise", body);
        body += "<h2>Entrants</h2>\n<ul>\n";
        for (const Entrant& e : db.entrants())
            body += "<li>" + html_escaped(e.name) + " (" + html_escaped(e.team) +
                    ") <form class=\"inline\" method=\"post\" action=\"/organise/entrants/" + std::to_string(e.id) + "/link\">" +
                    hidden_csrf(*session) + "<button type=\"submit\">New upload link</button></form> "
                    "<form class=\"inline\" method=\"post\" action=\"/organise/entrants/" + std::to_string(e.id) + "/revoke\">" +
                    hidden_csrf(*session) + "<button type=\"submit\">Revoke links</button></form></li>\n";
        body += "</ul>\n<h2>New entrant</h2>\n<form method=\"post\" action=\"/organise/entrants\">" +
                hidden_csrf(*session) + field("Name, as the game shows it", "name") + field("Team", "team") +
                "<p><button type=\"submit\">Add</button></p></form>\n";
        body += "<h2>New season</h2>\n<form method=\"post\" action=\"/organise/seasons\">" + hidden_csrf(*session) +
                field("Name", "name") + "<p><button type=\"submit\">Add</button></p></form>\n";
        // The season file travels in the field season and every rules file in rules with multiple;
        // import_season turns the latter into a map keyed by file name.
        body += "<h2>Import a season</h2>\n<form method=\"post\" action=\"/organise/seasons/import\" "
                "enctype=\"multipart/form-data\">" + hidden_csrf(*session) +
                "<p><label>Season file (its events, their windows and the rules file of each)<br /><input "
                "type=\"file\" name=\"season\" accept=\".toml\" required /></label></p>\n<p><label>The rules files it "
                "names<br /><input type=\"file\" name=\"rules\" accept=\".toml\" multiple required /></label></p>\n"
                "<p><button type=\"submit\">Import</button></p></form>\n";
        body += "<h2>New event</h2>\n<form method=\"post\" action=\"/organise/events\">" + hidden_csrf(*session) +
                "<p><label>Season<br /><select name=\"season\">";
        for (const auto& [id, name] : db.seasons())
            body += "<option value=\"" + std::to_string(id) + "\">" + html_escaped(name) + "</option>";
        // The sample shows exactly the form is_utc_time accepts.
        body += "</select></label></p>\n" + field("Name", "name") + field("Track", "track") +
                field("Opens (UTC, 2026-12-13T18:00:00Z)", "opens_at") + field("Closes (UTC)", "closes_at") +
                "<p><label>Rules (the TOML file quelbix --check reads)<br /><textarea name=\"rules\" rows=\"12\" "
                "cols=\"70\" required></textarea></label></p>\n<p><label><input type=\"checkbox\" "
                "name=\"match_driver_name\" value=\"1\" checked /> The driver's name in the file must be the "
                "entrant's</label></p>\n<p><button type=\"submit\">Add</button></p></form>\n";
        html_answer(res, 200, "Organise", body);
    }

    // An empty name is refused with 400, while an empty team is accepted. After the entrant is
    // added, the answer is at once its first upload link.
    void add_entrant(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const std::string name = req.get_param_value("name");
        if (name.empty()) return html_answer(res, 400, "Organise", "<p>An entrant needs a name.</p>\n");
        const std::string team = req.get_param_value("team");
        AuditRecord audit = audit_by(*session, "add entrant", "entrant ");
        audit.after = Json{{"name", name}, {"team", team}}.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        const int64_t id = league_.db().add_entrant(name, team, &audit);
        show_new_link(*session, id, res);
    }

    // The id comes from the route's (\d+) capture; a non-number or an unknown entrant gives 404
    // before any token is made.
    void new_link(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        if (!id || !league_.db().entrant(*id)) return html_answer(res, 404, "Organise", "<p>No such entrant.</p>\n");
        show_new_link(*session, *id, res);
    }

    // Every upload token of the entrant is revoked with an audit record, and the browser goes back
    // to the dashboard.
    void revoke(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        if (!id || !league_.db().entrant(*id)) return html_answer(res, 404, "Organise", "<p>No such entrant.</p>\n");
        const AuditRecord audit = audit_by(*session, "revoke upload links", "entrant " + std::to_string(*id));
        league_.db().revoke_tokens(*id, &audit);
        redirect(res, "/organise");
    }

    // Only the name is checked here, and only for being non-empty.
    void add_season(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const std::string name = req.get_param_value("name");
        if (name.empty()) return html_answer(res, 400, "Organise", "<p>A season needs a name.</p>\n");
        AuditRecord audit = audit_by(*session, "add season", "season ");
        audit.after = Json{{"name", name}}.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        league_.db().add_season(name, &audit);
        redirect(res, "/organise");
    }

    // A season file and the rules files it names, sent together; all its
    // events are added, or none.
    void import_season(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        // Without a season file the request is refused before any rules file is looked at.
        if (!req.has_file("season"))
            return html_answer(res, 400, "Organise", "<p class=\"failed\">Send a season file.</p>\n");
        const httplib::MultipartFormData& season = req.get_file_value("season");
        std::map<std::string, std::string> rules;
        const auto sent = req.files.equal_range("rules");
        // Rules files are keyed by the name the client gave them; two with the same name keep the
        // later one in the order equal_range gives.
        for (auto it = sent.first; it != sent.second; ++it) rules[it->second.filename] = it->second.content;
        // The parser is given "season " and the sent file name as its label, or "season file" when
        // no name came; the audit target is left empty.
        const std::string error = league_.import_sent_season(
            season.content, "season " + (season.filename.empty() ? std::string("file") : season.filename), rules,
            audit_by(*session, "import season", ""));
        if (!error.empty())
            return html_answer(res, 400, "Organise",
                        "<p class=\"failed\">The season was not imported: " + html_escaped(error) + "</p>\n");
        redirect(res, "/organise");
    }

    // The checks run in order and only the first failing one is shown: a season, a name, both
    // times in UTC form, opening before closing, then rules that parse. The times compare as text,
    // which orders them because is_utc_time fixes their form: 2026-12-13T18:00:00Z comes before
    // 2026-12-13T20:00:00Z. Equal times are refused as well. The rules are parsed even when an
    // earlier check fails.
    void add_event(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        Event e;
        const std::optional<int64_t> season = whole_number(req.get_param_value("season"));
        e.season_id = season.value_or(0);
        e.name = req.get_param_value("name");
        e.track = req.get_param_value("track");
        e.opens_at = req.get_param_value("opens_at");
        e.closes_at = req.get_param_value("closes_at");
        e.rules = req.get_param_value("rules");
        e.match_driver_name = req.has_param("match_driver_name");
        std::string problem;
        const RulesReading rules = parse_rules(e.rules, "rules");
        if (!season) problem = "choose a season (add one first)";
        else if (e.name.empty()) problem = "an event needs a name";
        else if (!is_utc_time(e.opens_at) || !is_utc_time(e.closes_at))
            problem = "give the window as UTC times like 2026-12-13T18:00:00Z";
        else if (e.opens_at >= e.closes_at) problem = "the window closes before it opens";
        else if (!rules.rules) problem = rules.error;
        if (!problem.empty()) return html_answer(res, 400, "Organise", "<p class=\"failed\">" + html_escaped(problem) + "</p>\n");
        // Any exception from adding the event is answered as "No such season" with 400.
        try {
            AuditRecord audit = audit_by(*session, "add event", "event ");
            audit.after = Json{{"season", e.season_id}, {"name", e.name}, {"track", e.track}, {"opens_at", e.opens_at},
                               {"closes_at", e.closes_at}, {"rules", e.rules}, {"match_driver_name", e.match_driver_name}}
                              .dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
            const int64_t id = league_.db().add_event(e, &audit);
            redirect(res, "/organise/events/" + std::to_string(id));
        } catch (const std::exception&) {
            html_answer(res, 400, "Organise", "<p class=\"failed\">No such season.</p>\n");
        }
    }

    // Every submission of an event with its verdict, its report and its file.
    void event_page(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        // A non-number id skips the lookup; both it and an unknown id give 404.
        const std::optional<Event> event = id ? league_.db().event(*id) : std::nullopt;
        if (!event) return html_answer(res, 404, "Organise", "<p>No such event.</p>\n");
        const std::vector<Submission> submissions = league_.db().submissions(event->id);
        std::string body = "<h1>" + html_escaped(event->name) + "</h1>\n<p class=\"meta\">" +
                           html_escaped(event->track) + " &middot; " + window_html(*event, utc_now()) +
                           " &middot; <a href=\"/events/" + std::to_string(event->id) +
                           "\">Leaderboard</a></p>\n<h2>Submissions (" + std::to_string(submissions.size()) + ")</h2>\n";
        if (submissions.empty()) body += "<p>No file has arrived yet.</p>\n";
        else
            body += "<div class=\"scroll\"><table>\n<thead><tr><th class=\"wide\">Received</th><th>Driver</th>"
                    "<th class=\"wide\">File</th><th>Verdict</th><th class=\"num\">Lap time</th><th></th></tr></thead>\n"
                    "<tbody>\n";
        // The entrant is looked up row by row, and a missing one shows "?". The file name appears
        // twice: under the driver and in its own wide column.
        for (const Submission& s : submissions) {
            const std::optional<Entrant> entrant = league_.db().entrant(s.entrant_id);
            const std::string link = "/organise/submissions/" + std::to_string(s.id);
            body += "<tr><td class=\"wide\">" + time_html(s.received_at, TimeForm::short_form) + "</td><td>" +
                    html_escaped(entrant ? entrant->name : "?") + "<span class=\"sub\">" + html_escaped(s.file_name) +
                    "</span></td><td class=\"wide\">" + html_escaped(s.file_name) + "</td><td class=\"wrap\"><span class=\"" +
                    (s.allowed ? "passed\">allowed" : "failed\">not allowed") + "</span>";
            // Parsed without exceptions; only an object with a non-empty broken array lists each
            // broken rule as key = value (test), the value dumped as JSON.
            const Json verdict = Json::parse(s.verdict, nullptr, false);
            if (verdict.is_object() && verdict.contains("broken") && !verdict["broken"].empty()) {
                body += "<ul>\n";
                for (const Json& b : verdict["broken"])
                    body += "<li>" + html_escaped(b.value("key", "")) + " = " + html_escaped(b["value"].dump()) + " (" +
                            html_escaped(b.value("test", "")) + ")</li>\n";
                body += "</ul>";
            }
            // A lap time is shown only when present and above zero.
            body += "</td><td class=\"num\">" +
                    (s.lap_ms && *s.lap_ms > 0 ? lap_time_text(static_cast<uint32_t>(*s.lap_ms)).c_str() : std::string()) +
                    "</td><td><a href=\"" + link + ".json\">report</a> &middot; <a href=\"" + link +
                    "/file\">file</a></td></tr>\n";
        }
        if (!submissions.empty()) body += "</tbody>\n</table></div>\n";
        // The stewarding part shows for every session; only the role "organiser" also gets the
        // rules form, whose textarea holds the current rules escaped.
        body += event_stewarding_html(league_.db(), *event, submissions, *session);
        if (session->role != "organiser") return html_answer(res, 200, event->name, body);
        body += "<h2>Rules</h2>\n<form method=\"post\" action=\"/organise/events/" + std::to_string(event->id) +
                "/rules\">" + hidden_csrf(*session) + "<p><textarea name=\"rules\" rows=\"16\" cols=\"70\">" +
                html_escaped(event->rules) + "</textarea></p>\n<p><button type=\"submit\">Change the rules and judge "
                "every file again</button></p></form>\n";
        html_answer(res, 200, event->name, body);
    }

    // final_at is checked here as well so that a final event answers 409 before
    // LeagueService::change_rules is called. Rules that do not parse give 400; otherwise each
    // changed verdict is listed, or "No verdict changed."
    void change_rules(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        const std::optional<Event> event = id ? league_.db().event(*id) : std::nullopt;
        if (!event) return html_answer(res, 404, "Organise", "<p>No such event.</p>\n");
        if (!event->final_at.empty())
            return html_answer(res, 409, "Organise", "<p class=\"failed\">The event's results are final; re-open it before "
                                              "changing its rules.</p>\n");
        std::vector<std::string> changes;
        const std::string rules = req.get_param_value("rules");
        const AuditRecord audit = audit_by(*session, "change rules", "event " + std::to_string(event->id));
        const std::string error = league_.change_rules(*event, rules, changes, &audit);
        if (!error.empty()) return html_answer(res, 400, "Organise", "<p class=\"failed\">" + html_escaped(error) + "</p>\n");
        std::string body = "<h1>Rules changed</h1>\n<p>Every stored file was judged again.</p>\n<ul>\n";
        for (const std::string& c : changes) body += "<li>" + html_escaped(c) + "</li>\n";
        if (changes.empty()) body += "<li>No verdict changed.</li>\n";
        body += "</ul>\n<p><a href=\"/organise/events/" + std::to_string(event->id) + "\">Back</a></p>\n";
        html_answer(res, 200, "Rules changed", body);
    }

    // Any logged-in session gets the stored analysis JSON exactly as kept, with a newline added.
    void submission_report(const httplib::Request& req, httplib::Response& res) {
        if (!access_.logged_in(req, res)) return;
        const std::optional<Submission> s = submission_of(req);
        if (!s) return html_answer(res, 404, "Organise", "<p>No such submission.</p>\n");
        res.status = 200;
        res.set_content(s->analysis + "\n", "application/json");
    }

    void submission_file(const httplib::Request& req, httplib::Response& res) {
        if (!access_.logged_in(req, res)) return;
        const std::optional<Submission> s = submission_of(req);
        // The file is read by its hash; a missing submission and a missing stored file both give
        // 404.
        const std::optional<std::string> bytes = s ? league_.files().read(s->sha256) : std::nullopt;
        if (!bytes) return html_answer(res, 404, "Organise", "<p>No such file.</p>\n");
        res.status = 200;
        // The stored name is shown, never trusted: the download is named by its hash.
        res.set_header("Content-Disposition", "attachment; filename=\"" + s->sha256 + ".bin\"");
        res.set_content(*bytes, "application/octet-stream");
    }

private:
    // Exactly 20 characters such as 2026-12-13T18:00:00Z: sscanf must fill all seven fields and
    // the last one must be Z. The month must be 1 to 12, the day 1 to 31, the hour below 24, the
    // minute below 60 and the second at most 60; the day is not checked against its month.
    static bool is_utc_time(const std::string& t) {
        int y, mo, d, h, mi, s;
        char z;
        return t.size() == 20 && std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 &&
               z == 'Z' && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 61;
    }

    // The id is read from the route's first capture; a non-number gives nullopt, just as an
    // unknown id does.
    std::optional<Submission> submission_of(const httplib::Request& req) {
        const std::optional<int64_t> id = whole_number(req.matches[1].str());
        return id ? league_.db().submission(*id) : std::nullopt;
    }

    // A new upload token for the entrant, shown once as their personal link.
    void show_new_link(const Session& session, int64_t entrant_id, httplib::Response& res) {
        const std::string token = new_token();
        // The token itself is never kept: the trail says only that a link was made.
        const AuditRecord audit = audit_by(session, "new upload link", "entrant " + std::to_string(entrant_id));
        // Only the token's hash is stored. The page then lists one link for each event, all
        // carrying the same token.
        league_.db().add_token(entrant_id, token_hash(token), &audit);
        std::string body = "<h1>Upload link</h1>\n<p>Send each entrant their link for the event. It is shown only "
                           "now.</p>\n<ul>\n";
        for (const Event& e : league_.db().events())
            body += "<li>" + html_escaped(e.name) + ": <code>/events/" + std::to_string(e.id) + "/upload?token=" +
                    html_escaped(token) + "</code></li>\n";
        body += "</ul>\n<p><a href=\"/organise\">Back</a></p>\n";
        html_answer(res, 200, "Upload link", body);
    }

    LeagueService& league_;
    Access access_;
};

}  // namespace

// Steward routes are mounted first. Paths with (\d+) supply the id that req.matches[1] reads, and
// every route wraps the same shared OrganiserRoutes.
void mount_organiser_routes(httplib::Server& http, LeagueService& league) {
    mount_steward_routes(http, league);
    const auto r = std::make_shared<OrganiserRoutes>(league);
    http.Get("/login", logged(r, &OrganiserRoutes::login_form));
    http.Post("/login", logged(r, &OrganiserRoutes::login));
    http.Post("/logout", logged(r, &OrganiserRoutes::logout));
    http.Get("/organise", logged(r, &OrganiserRoutes::dashboard));
    http.Post("/organise/entrants", logged(r, &OrganiserRoutes::add_entrant));
    http.Post(R"(/organise/entrants/(\d+)/link)", logged(r, &OrganiserRoutes::new_link));
    http.Post(R"(/organise/entrants/(\d+)/revoke)", logged(r, &OrganiserRoutes::revoke));
    http.Post("/organise/seasons", logged(r, &OrganiserRoutes::add_season));
    http.Post("/organise/seasons/import", logged(r, &OrganiserRoutes::import_season));
    http.Post("/organise/events", logged(r, &OrganiserRoutes::add_event));
    http.Get(R"(/organise/events/(\d+))", logged(r, &OrganiserRoutes::event_page));
    http.Post(R"(/organise/events/(\d+)/rules)", logged(r, &OrganiserRoutes::change_rules));
    http.Get(R"(/organise/submissions/(\d+)\.json)", logged(r, &OrganiserRoutes::submission_report));
    http.Get(R"(/organise/submissions/(\d+)/file)", logged(r, &OrganiserRoutes::submission_file));
}

}  // namespace quelbix::server
