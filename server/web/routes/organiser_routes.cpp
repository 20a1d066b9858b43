/*
 * Handlers for the organisers' login, accounts, seasons, events, entrants and submissions, all
 * mounted on one shared OrganiserRoutes. Each handler first asks Access for a session: GET pages
 * call logged_in, and every POST except login calls checked. A handler returns at once when no
 * session comes back. Otherwise it passes the request's values and the id from the path to
 * LeagueService, then answers with a page, a message or a redirect. A Refusal from the league is
 * shown through refused, and a correction's changes through corrected.
 */
#include "web/routes/organiser_routes.h"

#include <map>
#include <memory>

#include "league/audit_records.h"
#include "web/http/access.h"
#include "web/http/answers.h"
#include "web/http/request.h"
#include "web/http/site_address.h"
#include "web/pages/organising_pages.h"
#include "web/pages/public_pages.h"

namespace quelbix::server {
namespace {

// A refusal as the organising pages show it: the reason as the league
// gives it.
void refused(Response& res, const Refusal& refusal) {
    // The refusal's own status becomes the answer's status, so a 400 from the league stays a 400
    // here.
    message_answer(res, refusal.status, "Organise", {sentence(refusal.reason), true});
}

// What a correction changed, as its page lists it.
void corrected(Response& res, const std::string& title, const Correction& change, const std::string& back) {
    // A refused correction shows only its refusal; otherwise the page lists change.changes with a
    // link to back.
    if (change.refusal) return refused(res, change.refusal);
    html_answer(res, 200, title, changes_html(title, change.changes, back));
}

class OrganiserRoutes {
public:
    OrganiserRoutes(LeagueService& league, std::string public_url)
        : league_(league), access_(league), public_url_(std::move(public_url)) {}

    void login_form(const Request&, Response& res) { html_answer(res, 200, "Organiser login", login_html()); }

    void login(const Request& req, Response& res) {
        const LoginAnswer answer =
            league_.log_in(req.get_param_value("name"), req.get_param_value("password"), client_address(req));
        // After too many failures the wait goes both into Retry-After and into the message, and no
        // cookie is set.
        if (answer.status == 429) {
            res.set_header("Retry-After", std::to_string(answer.retry_after));
            return message_answer(
                res, 429, "Organiser login",
                {"Too many failed logins: try again in " + std::to_string(answer.retry_after) + " seconds.", true,
                 "Organiser login", "/login", "Back"});
        }
        // Without a cookie the answer is the same 403 whether the name is unknown or the password
        // is wrong.
        if (!answer.cookie)
            return message_answer(res, 403, "Organiser login",
                                  {"Wrong name or password.", true, "Organiser login", "/login", "Try again"});
        // The cookie's Max-Age is the league's session length. /organise is then reached by
        // redirect rather than rendered here.
        res.set_header("Set-Cookie", session_cookie_header(*answer.cookie, LeagueService::session_seconds));
        redirect(res, "/organise");
    }

    void logout(const Request& req, Response& res) {
        if (!access_.checked(req, res, Role::steward)) return;
        // The league ends the session named by the cookie. The answer then overwrites the
        // browser's cookie with an empty one of Max-Age 0, which browsers drop at once.
        league_.log_out(cookie(req, session_cookie));
        res.set_header("Set-Cookie", session_cookie_header("", 0));
        redirect(res, "/");
    }

    // The accounts: every login listed, one's own password changed, and an
    // organiser's reset of another's password and removal of an account.
    void accounts(const Request& req, Response& res) {
        // Any logged-in session may read this page; only the changes below go through checked.
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        html_answer(res, 200, "Accounts", accounts_html(league_.accounts_desk(*session)));
    }

    void own_password(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        // The two new passwords are compared before the league is asked, so a mismatch is refused
        // with 400 without the current password being checked.
        if (req.get_param_value("password") != req.get_param_value("again"))
            return refused(res, {400, "The two new passwords differ."});
        // The league gets this session's cookie along with the current and the new password. A
        // Refusal that tests true ends the handler before the success message.
        if (const Refusal refusal = league_.change_own_password(
                *session, cookie(req, session_cookie), req.get_param_value("current"), req.get_param_value("password")))
            return refused(res, refusal);
        message_answer(res, 200, "Accounts",
                       {"Your password is changed; your other sessions have ended.", false, "Accounts",
                        "/organise/accounts", "Back"});
    }

    void reset_password(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        // The account's id comes from the path. value_or(0) gives 0 when path_number finds none,
        // and that 0 goes to the league as it is.
        if (const Refusal refusal =
                league_.reset_password(*session, path_number(req).value_or(0), req.get_param_value("password")))
            return refused(res, refusal);
        message_answer(res, 200, "Accounts",
                       {"The password is reset; the account's sessions have ended.", false, "Accounts",
                        "/organise/accounts", "Back"});
    }

    void remove_account(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        if (const Refusal refusal = league_.remove_account(*session, path_number(req).value_or(0)))
            return refused(res, refusal);
        redirect(res, "/organise/accounts");
    }

    void dashboard(const Request& req, Response& res) {
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        html_answer(res, 200, "Organise", organiser_desk_html(league_.organiser_desk(*session)));
    }

    void add_entrant(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        // add_entrant fills this when it returns no link, and only then is it read.
        Refusal refusal;
        const std::optional<NewLink> link =
            league_.add_entrant(*session, req.get_param_value("name"), req.get_param_value("team"), refusal);
        if (!link) return refused(res, refusal);
        link_answer(req, res, *link);
    }

    void new_link(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        // Any failure to make a link is answered as a missing entrant, with 404.
        const std::optional<NewLink> link = league_.new_upload_link(*session, path_number(req).value_or(0));
        if (!link) return message_answer(res, 404, "Organise", {"No such entrant."});
        link_answer(req, res, *link);
    }

    void revoke(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        // A failed revoke_links is shown as a missing entrant; on success the browser returns to
        // the entrant's page.
        if (!league_.revoke_links(*session, id)) return message_answer(res, 404, "Organise", {"No such entrant."});
        redirect(res, "/organise/entrants/" + std::to_string(id));
    }

    // An entrant's page: their files, the forms that correct them.
    void entrant_page(const Request& req, Response& res) {
        // This page asks logged_in for Role::organiser. The desk is looked up by id alone, and the
        // session goes on to entrant_desk_html.
        const std::optional<Session> session = access_.logged_in(req, res, Role::organiser);
        if (!session) return;
        const std::optional<EntrantDesk> desk = league_.entrant_desk(path_number(req).value_or(0));
        if (!desk) return message_answer(res, 404, "Organise", {"No such entrant."});
        html_answer(res, 200, desk->entrant.name, entrant_desk_html(*desk, *session));
    }

    void change_entrant(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        // The reply lists what changed and links back to the same entrant's page.
        corrected(res, "Entrant changed",
                  league_.change_entrant(*session, id, req.get_param_value("name"), req.get_param_value("team")),
                  "/organise/entrants/" + std::to_string(id));
    }

    // Both share set_withdrawn; only the flag differs.
    void withdraw(const Request& req, Response& res) { set_withdrawn(req, res, true); }
    void reinstate(const Request& req, Response& res) { set_withdrawn(req, res, false); }

    void add_season(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        if (const Refusal refusal = league_.add_season(*session, req.get_param_value("name")))
            return refused(res, refusal);
        redirect(res, "/organise");
    }

    // A season file and the rules files it names, sent together; all its
    // events are added, or none.
    void import_season(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        // The season part is required; the rules parts may be absent.
        if (!req.has_file("season")) return refused(res, {400, "Send a season file."});
        const FormPart& season = req.get_file_value("season");
        std::map<std::string, std::string> rules;
        const auto sent = req.files.equal_range("rules");
        // Rules files are keyed by their sent file name. A later part with the same name replaces
        // an earlier one, and an unnamed part is keyed by the empty string.
        for (auto it = sent.first; it != sent.second; ++it) rules[it->second.filename] = it->second.content;
        const std::string error = league_.import_sent_season(
            season.content, "season " + (season.filename.empty() ? std::string("file") : season.filename), rules,
            audit_by(*session, "import season", ""));
        // A non-empty error is shown inside a 400 refusal, after words saying the season was not
        // imported.
        if (!error.empty()) return refused(res, {400, "The season was not imported: " + error});
        redirect(res, "/organise");
    }

    void add_event(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        EventForm form;
        form.season_id = whole_number(req.get_param_value("season"));
        form.name = req.get_param_value("name");
        form.track = req.get_param_value("track");
        form.opens_at = req.get_param_value("opens_at");
        form.closes_at = req.get_param_value("closes_at");
        form.rules = req.get_param_value("rules");
        // Checkboxes are read by presence, since a browser does not send an unticked box at all.
        form.match_driver_name = req.has_param("match_driver_name");
        form.any_track = req.has_param("any_track");
        // add_event sets this to the new event's id, which the redirect uses.
        int64_t id = 0;
        if (const Refusal refusal = league_.add_event(*session, form, id)) return refused(res, refusal);
        redirect(res, "/organise/events/" + std::to_string(id));
    }

    // Every submission of an event with its verdict, its report and its
    // file, and the stewards' part.
    void event_page(const Request& req, Response& res) {
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        const std::optional<EventDesk> desk = league_.event_desk(path_number(req).value_or(0));
        if (!desk) return message_answer(res, 404, "Organise", {"No such event."});
        html_answer(res, 200, desk->event.name, event_desk_html(*desk, *session));
    }

    void change_event(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        // This form fills neither season_id nor rules; rules have their own route, change_rules.
        EventForm form;
        form.name = req.get_param_value("name");
        form.track = req.get_param_value("track");
        form.opens_at = req.get_param_value("opens_at");
        form.closes_at = req.get_param_value("closes_at");
        form.match_driver_name = req.has_param("match_driver_name");
        form.any_track = req.has_param("any_track");
        corrected(res, "Event changed", league_.change_event(*session, id, form),
                  "/organise/events/" + std::to_string(id));
    }

    void remove_event(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        if (const Refusal refusal = league_.remove_event(*session, path_number(req).value_or(0)))
            return refused(res, refusal);
        redirect(res, "/organise");
    }

    void change_rules(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        corrected(res, "Rules changed", league_.change_rules(*session, id, req.get_param_value("rules")),
                  "/organise/events/" + std::to_string(id));
    }

    void submission_report(const Request& req, Response& res) {
        // The stored report is sent with a newline added, as application/json.
        if (!access_.logged_in(req, res)) return;
        const std::optional<std::string> report = league_.submission_report(path_number(req).value_or(0));
        if (!report) return message_answer(res, 404, "Organise", {"No such submission."});
        res.status = 200;
        res.set_content(*report + "\n", "application/json");
    }

    void submission_file(const Request& req, Response& res) {
        if (!access_.logged_in(req, res)) return;
        const std::optional<StoredFile> file = league_.submission_file(path_number(req).value_or(0));
        if (!file) return message_answer(res, 404, "Organise", {"No such file."});
        res.status = 200;
        // The stored name is shown, never trusted: the download is named by its hash.
        res.set_header("Content-Disposition", "attachment; filename=\"" + file->sha256 + ".bin\"");
        // Sent as octet-stream with attachment, so the browser saves the bytes instead of showing
        // them.
        res.set_content(file->bytes, "application/octet-stream");
    }

private:
    // The session cookie: Secure when people reach the league over TLS.
    std::string session_cookie_header(const std::string& value, long long max_age) const {
        // For example, with an https public_url_ and max_age 43200 this gives "<name>=<value>;
        // Path=/; HttpOnly; SameSite=Strict; Secure; Max-Age=43200".
        return std::string(session_cookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" +
               (is_https(public_url_) ? "; Secure" : "") + "; Max-Age=" + std::to_string(max_age);
    }

    // A new upload link, shown once as the whole address to send on.
    void link_answer(const Request& req, Response& res, const NewLink& link) {
        // public_address is given public_url_, the request and the path /upload?token=..., so the
        // link names the page that reads the token.
        const std::string address = public_address(public_url_, req, "/upload?token=" + link.token);
        html_answer(res, 200, "Upload link", upload_link_html(link, address));
    }

    void set_withdrawn(const Request& req, Response& res, bool withdrawn) {
        const std::optional<Session> session = access_.checked(req, res);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        // Withdrawal and reinstatement go through one league call; either way the browser returns
        // to the entrant's page.
        if (const Refusal refusal = league_.withdraw_entrant(*session, id, withdrawn)) return refused(res, refusal);
        redirect(res, "/organise/entrants/" + std::to_string(id));
    }

    // A reference: the league has to outlive these routes.
    LeagueService& league_;
    // Built on the same league in the constructor; every handler asks it for the session.
    Access access_;
    // --public-url as given, possibly empty. It decides the cookie's Secure flag and goes into
    // each upload link's address.
    std::string public_url_;
};

}  // namespace

void mount_organiser_routes(Router& router, LeagueService& league, const std::string& public_url) {
    // One OrganiserRoutes is shared by every route: each route holds the pointer, so the object
    // lives as long as the router keeps those routes.
    const auto r = std::make_shared<OrganiserRoutes>(league, public_url);
    router.get("/login", r, &OrganiserRoutes::login_form);
    router.post("/login", r, &OrganiserRoutes::login);
    router.post("/logout", r, &OrganiserRoutes::logout);
    router.get("/organise", r, &OrganiserRoutes::dashboard);
    router.get("/organise/accounts", r, &OrganiserRoutes::accounts);
    router.post("/organise/accounts/password", r, &OrganiserRoutes::own_password);
    // (\d+) is the id that path_number reads. Only digits match, so an id that is not a number
    // never reaches these handlers.
    router.post(R"(/organise/accounts/(\d+)/password)", r, &OrganiserRoutes::reset_password);
    router.post(R"(/organise/accounts/(\d+)/remove)", r, &OrganiserRoutes::remove_account);
    router.post("/organise/entrants", r, &OrganiserRoutes::add_entrant);
    router.post(R"(/organise/entrants/(\d+)/link)", r, &OrganiserRoutes::new_link);
    router.post(R"(/organise/entrants/(\d+)/revoke)", r, &OrganiserRoutes::revoke);
    router.get(R"(/organise/entrants/(\d+))", r, &OrganiserRoutes::entrant_page);
    router.post(R"(/organise/entrants/(\d+))", r, &OrganiserRoutes::change_entrant);
    router.post(R"(/organise/entrants/(\d+)/withdraw)", r, &OrganiserRoutes::withdraw);
    router.post(R"(/organise/entrants/(\d+)/reinstate)", r, &OrganiserRoutes::reinstate);
    router.post("/organise/seasons", r, &OrganiserRoutes::add_season);
    // The import takes the league's upload body limit, and the event and rules forms take
    // rules_form_limit; the other routes pass no limit.
    router.post("/organise/seasons/import", r, &OrganiserRoutes::import_season,
                {league.limits().max_body, "a season file with its rules files"});
    router.post("/organise/events", r, &OrganiserRoutes::add_event, rules_form_limit());
    router.get(R"(/organise/events/(\d+))", r, &OrganiserRoutes::event_page);
    router.post(R"(/organise/events/(\d+)/rules)", r, &OrganiserRoutes::change_rules, rules_form_limit());
    router.post(R"(/organise/events/(\d+))", r, &OrganiserRoutes::change_event);
    router.post(R"(/organise/events/(\d+)/remove)", r, &OrganiserRoutes::remove_event);
    // The dot is escaped so that only "<id>.json" matches.
    router.get(R"(/organise/submissions/(\d+)\.json)", r, &OrganiserRoutes::submission_report);
    router.get(R"(/organise/submissions/(\d+)/file)", r, &OrganiserRoutes::submission_file);
}

}  // namespace quelbix::server
