#include "web/routes/public_routes.h"

#include <memory>

#include "league/clock.h"
#include "web/http/answers.h"
#include "web/http/failures.h"
#include "web/http/request.h"
#include "web/http/static_files.h"
#include "web/pages/public_pages.h"

namespace quelbix::server {
namespace {

// The files of a multipart upload, in the order sent.
// A NUL in a sent file name (which no database text can hold) is shown as
// U+FFFD.
std::vector<UploadedFile> uploaded_files(const Request& req) {
    std::vector<UploadedFile> files;
    const auto range = req.files.equal_range("file");
    for (auto it = range.first; it != range.second; ++it) {
        std::string name = it->second.filename.empty() ? "upload" : it->second.filename;
        for (std::size_t at; (at = name.find('\0')) != std::string::npos;) name.replace(at, 1, "\xEF\xBF\xBD");
        files.push_back({std::move(name), it->second.content});
    }
    return files;
}

// An upload's answer as the API gives it.
Json upload_answer_json(const UploadAnswer& answer) {
    if (!answer.error.empty()) {
        Json j = Json{{"error", answer.error}};
        if (answer.status == 403 && answer.event) {
            j["opens_at"] = answer.event->opens_at;
            j["closes_at"] = answer.event->closes_at;
        }
        return j;
    }
    Json list = Json::array();
    for (const UploadResult& r : answer.files) list.push_back(upload_json(r));
    return Json{{"submissions", list}};
}

// When a link may send again after spending its allowance.
void retry_after(Response& res, const UploadAnswer& answer) {
    if (answer.retry_after > 0) res.set_header("Retry-After", std::to_string(answer.retry_after));
}

class PublicRoutes {
public:
    PublicRoutes(LeagueService& league, bool analyser) : league_(league), analyser_(analyser) {}

    void events_page(const Request&, Response& res) {
        html_answer(res, 200, "Events", events_html(league_.events(), utc_now()));
    }

    void events_json(const Request&, Response& res) {
        Json list = Json::array();
        for (const Event& e : league_.events())
            list.push_back({{"id", e.id},
                            {"name", e.name},
                            {"track", e.track},
                            {"opens_at", e.opens_at},
                            {"closes_at", e.closes_at}});
        json_answer(res, 200, Json{{"events", list}});
    }

    void leaderboard_page(const Request& req, Response& res) {
        Refusal refusal;
        const std::optional<EventBoard> board =
            league_.event_board(path_number(req).value_or(0), req.get_param_value("class"), refusal);
        if (!board) return message_answer(res, refusal.status, "Not found", {sentence(refusal.reason)});
        html_answer(res, 200, board->event.name, leaderboard_html(*board, static_path("leaderboard.js")));
    }

    // The leaderboard as JSON, with an entity tag: a client polling it gets
    // 304 and no body while nothing changed (its tag among those it sends).
    void leaderboard_json(const Request& req, Response& res) {
        const BoardDocument board = league_.board_document(path_number(req).value_or(0), req.get_param_value("class"));
        if (board.status != 200) return error_answer(res, board.status, board.error);
        res.set_header("ETag", board.tag);
        res.set_header("Cache-Control", "no-cache");
        // A client may hold several boards' tags and send them all.
        for (const std::string& tags : req.header_values("If-None-Match"))
            if (none_match_holds(tags, board.tag)) {
                res.status = 304;
                return;
            }
        res.status = 200;
        res.set_content(board.body, "application/json");
    }

    void results(const Request& req, Response& res) {
        const std::string kind = req.matches[2].str();
        const ResultsFormat format = kind == "csv"    ? ResultsFormat::csv
                                     : kind == "json" ? ResultsFormat::json
                                                      : ResultsFormat::html;
        const char* type = kind == "csv"    ? "text/csv; charset=utf-8"
                           : kind == "json" ? "application/json"
                                            : "text/html; charset=utf-8";
        const std::optional<std::string> results = league_.results(path_number(req).value_or(0), format);
        if (!results) return error_answer(res, 404, "no such event");
        res.status = 200;
        res.set_content(*results, type);
    }

    // POST /api/v1/events/{id}/submissions, Authorization: Bearer TOKEN,
    // multipart/form-data with one or more "file" parts.
    void upload_api(const Request& req, Response& res) {
        const UploadAnswer answer =
            league_.upload(path_number(req).value_or(0), bearer_token(req), uploaded_files(req));
        json_answer(res, answer.status, upload_answer_json(answer));
        retry_after(res, answer);
    }

    // An entrant's upload link: a form for each event that takes files now.
    // A driver who follows an old link learns it at once, not after
    // choosing files.
    void driver_page(const Request& req, Response& res) {
        const std::string token = req.get_param_value("token");
        const DriverDesk desk = league_.driver_desk(token);
        html_answer(res,
                    !desk.entrant             ? 401
                    : desk.entrant->withdrawn ? 403
                                              : 200,
                    "Send your files", driver_desk_html(desk, token, league_.limits(), check_script()));
        if (analyser_ && desk.entrant && !desk.entrant->withdrawn)
            res.set_header("Content-Security-Policy", page_security_policy(true));
    }

    // A link of one event (as links were made before one link served every
    // event): a page with the form, and its answer.
    void upload_form(const Request& req, Response& res) {
        const std::string token = req.get_param_value("token");
        const std::optional<UploadDesk> desk = league_.upload_desk(path_number(req).value_or(0), token);
        if (!desk) return message_answer(res, 404, "Not found", {"No such event."});
        html_answer(res,
                    !desk->entrant             ? 401
                    : desk->entrant->withdrawn ? 403
                                               : 200,
                    desk->event.name, upload_form_html(*desk, token, league_.limits(), check_script()));
        if (analyser_ && desk->entrant && !desk->entrant->withdrawn)
            res.set_header("Content-Security-Policy", page_security_policy(true));
    }

    void upload_form_post(const Request& req, Response& res) {
        const std::string token = form_value(req, "token");
        const UploadAnswer answer = league_.upload(path_number(req).value_or(0), token, uploaded_files(req));
        html_answer(res, answer.status, "Your upload", upload_answer_html(answer, token));
        retry_after(res, answer);
    }

private:
    // The upload pages' check before sending, where the analyser's page is
    // served to load its module from.
    std::string check_script() const { return analyser_ ? std::string(static_path("upload.js")) : std::string(); }

    LeagueService& league_;
    bool analyser_;
};

}  // namespace

void mount_public_routes(Router& router, LeagueService& league, bool analyser) {
    const auto r = std::make_shared<PublicRoutes>(league, analyser);
    router.get("/", r, &PublicRoutes::events_page);
    router.get("/api/v1/events", r, &PublicRoutes::events_json);
    router.get(R"(/events/(\d+))", r, &PublicRoutes::leaderboard_page);
    router.get(R"(/api/v1/events/(\d+)/leaderboard)", r, &PublicRoutes::leaderboard_json);
    router.get(R"(/events/(\d+)/results\.(csv|html|json))", r, &PublicRoutes::results);
    const BodyLimit upload{league.limits().max_body, "an upload"};
    router.post(R"(/api/v1/events/(\d+)/submissions)", r, &PublicRoutes::upload_api, upload);
    router.get(R"(/events/(\d+)/upload)", r, &PublicRoutes::upload_form);
    router.get("/upload", r, &PublicRoutes::driver_page);
    router.post(R"(/events/(\d+)/upload)", r, &PublicRoutes::upload_form_post, upload);
}

}  // namespace quelbix::server
