/*
 * Handles the stewards' and organisers' changes. Each POST handler first checks the session and
 * its role through Access, which is handed the response, and then reads the form and makes one
 * league call. It ends either by redirecting back or by showing a Refused page with a way back.
 * The season desk and the audit trail need only a logged-in session. back_to limits where a form
 * may send the user back, and step_names splits the tie-break field before the standings settings
 * are read.
 */
#include "web/routes/steward_routes.h"

#include <limits>
#include <memory>

#include "league/clock.h"
#include "web/http/access.h"
#include "web/http/answers.h"
#include "web/http/request.h"
#include "web/pages/audit_pages.h"
#include "web/pages/organising_pages.h"
#include "web/pages/public_pages.h"

namespace quelbix::server {
namespace {

// The audit page shows at most this many entries, while the JSON export asks for the whole trail.
constexpr int64_t audit_page_entries = 500;

// Only a path of the organising pages: a form's way back is never another site.
std::string back_to(const Request& req, const std::string& otherwise) {
    const std::string back = req.get_param_value("back");
    if (back.rfind("/organise", 0) == 0 && back.find("//") == std::string::npos &&
        back.find_first_of("\\\r\n") == std::string::npos)
        return back;
    return otherwise;
}

void refused_page(Response& res, const Refusal& refusal, const std::string& back) {
    message_answer(res, refusal.status, "Refused", {refusal.reason + ".", true, "", back, "Back"});
}

// The tie-break steps as the form sends them: names between blanks or commas.
std::vector<std::string> step_names(std::string text) {
    std::vector<std::string> names;
    // Commas become blanks, so "points, wins" and "points wins" both give [points, wins], and runs
    // of blanks give no empty names.
    for (char& c : text)
        if (c == ',') c = ' ';
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(' ', pos)) != std::string::npos) {
        const std::size_t end = text.find(' ', pos);
        names.push_back(text.substr(pos, end - pos));
        // When no blank follows, end is npos, so substr takes the rest and the next search from
        // npos ends the loop.
        pos = end;
    }
    return names;
}

class StewardRoutes {
public:
    explicit StewardRoutes(LeagueService& league) : league_(league), access_(league) {}

    void give(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        DecisionForm form;
        form.kind = req.get_param_value("kind");
        // These numbers may be missing or unreadable; the form is passed whole to give_decision,
        // and any Refusal it returns is shown with the way back.
        form.submission_id = whole_number(req.get_param_value("submission"));
        form.season_id = whole_number(req.get_param_value("season"));
        form.entrant_id = whole_number(req.get_param_value("entrant"));
        form.class_name = req.get_param_value("class");
        form.amount = req.get_param_value("amount");
        form.reason = req.get_param_value("reason");
        const std::string back = back_to(req, "/organise");
        int64_t id = 0;
        if (const Refusal refusal = league_.give_decision(*session, form, id)) return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void withdraw(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const std::string back = back_to(req, "/organise");
        // A number path_number cannot give becomes id 0.
        if (const Refusal refusal = league_.withdraw_decision(*session, path_number(req).value_or(0)))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void final(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        // The event's organising page is the way back whether the call succeeds or is refused.
        const std::string back = "/organise/events/" + std::to_string(id);
        if (const Refusal refusal = league_.declare_final(*session, id)) return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void reopen(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::steward);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        const std::string back = "/organise/events/" + std::to_string(id);
        if (const Refusal refusal = league_.reopen_event(*session, id, req.get_param_value("reason")))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    // The season's standings settings (organisers change them), its points
    // deductions (stewards give them) and links to its standings.
    void season_page(const Request& req, Response& res) {
        // Any logged-in session may view the desk; only its changes check a role.
        const std::optional<Session> session = access_.logged_in(req, res);
        if (!session) return;
        const std::optional<SeasonDesk> desk = league_.season_desk(path_number(req).value_or(0));
        // An unknown season, including id 0 from an unreadable path number, gets a 404 page.
        if (!desk) return message_answer(res, 404, "Organise", {"No such season."});
        html_answer(res, 200, desk->season.name, season_desk_html(*desk, *session));
    }

    void change_settings(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::organiser);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        const std::string back = "/organise/seasons/" + std::to_string(id);
        // count reads a numeric field. An empty field gives 0, and a whole number from 0 to 1000
        // gives itself. Anything else gives -1, so best_of=abc or best_of=5000 both arrive as -1.
        auto count = [&](const char* name) {
            const std::string text = req.get_param_value(name);
            if (text.empty()) return 0;
            const std::optional<int64_t> n = whole_number(text);
            return n && *n >= 0 && *n <= 1000 ? static_cast<int>(*n) : -1;
        };
        const std::vector<std::string> names = step_names(req.get_param_value("tie_breaks"));
        // These views point into names, which stays alive until standings_settings has read them.
        const std::vector<std::string_view> steps(names.begin(), names.end());
        const StandingsSettingsReading settings =
            standings_settings(req.get_param_value("points"), count("best_of"), count("drop_worst"),
                               count("min_starts"), steps, count("team_best_drivers"));
        // A settings form that does not read is refused with 400 before the league service is
        // asked.
        if (!settings.settings) return refused_page(res, {400, settings.error}, back);
        if (const Refusal refusal = league_.change_standings(*session, id, *settings.settings))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void reopen_settings(const Request& req, Response& res) {
        const std::optional<Session> session = access_.checked(req, res, Role::organiser);
        if (!session) return;
        const int64_t id = path_number(req).value_or(0);
        const std::string back = "/organise/seasons/" + std::to_string(id);
        // The reason text is passed on unchecked, with the season's page as the way back.
        if (const Refusal refusal = league_.reopen_points(*session, id, req.get_param_value("reason")))
            return refused_page(res, refusal, back);
        redirect(res, back);
    }

    void audit_page(const Request& req, Response& res) {
        // The response goes to logged_in, which deals with a request that has no session, so the
        // handler only returns.
        if (!access_.logged_in(req, res)) return;
        html_answer(res, 200, "Audit trail",
                    audit_html(league_.audit_trail(audit_page_entries), utc_now(), audit_page_entries));
    }

    void audit_export(const Request& req, Response& res) {
        if (!access_.logged_in(req, res)) return;
        // The largest int64 as the limit asks for every entry of the trail.
        json_answer(res, 200, audit_json(league_.audit_trail(std::numeric_limits<int64_t>::max())));
    }

private:
    LeagueService& league_;
    Access access_;
};

}  // namespace

void mount_steward_routes(Router& router, LeagueService& league) {
    // One shared object serves every route below, and its Access is built from the same league.
    const auto r = std::make_shared<StewardRoutes>(league);
    router.post("/organise/decisions", r, &StewardRoutes::give);
    router.post(R"(/organise/decisions/(\d+)/withdraw)", r, &StewardRoutes::withdraw);
    router.post(R"(/organise/events/(\d+)/final)", r, &StewardRoutes::final);
    router.post(R"(/organise/events/(\d+)/reopen)", r, &StewardRoutes::reopen);
    router.get(R"(/organise/seasons/(\d+))", r, &StewardRoutes::season_page);
    router.post(R"(/organise/seasons/(\d+)/standings)", r, &StewardRoutes::change_settings);
    router.post(R"(/organise/seasons/(\d+)/reopen-points)", r, &StewardRoutes::reopen_settings);
    router.get("/organise/audit", r, &StewardRoutes::audit_page);
    router.get(R"(/organise/audit\.json)", r, &StewardRoutes::audit_export);
}

}  // namespace quelbix::server
