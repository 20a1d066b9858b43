/*
 * Serves the league over HTTP: public pages and JSON for events and leaderboards, a script that
 * keeps a leaderboard page current, result downloads, and uploads by bearer token or by personal
 * link. One Routes object serves every route registered here. It looks up the event and entrant in
 * the league's database and hands the work to the league service. Both upload paths end in the
 * same upload method, which checks token, event, window, file count and rate in that order before
 * judging each file. Leaderboard JSON is cached per event and class until the league's change
 * counter moves, behind a mutex. mount_routes sets the limits, binds the paths and installs the
 * header, exception and error handlers.
 */
#include "routes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "access.h"
#include "answers.h"
#include "html.h"
#include "leaderboard.h"
#include "organiser_routes.h"
#include "secrets.h"
#include "shown_times.h"

namespace quelbix::server {
namespace {

using Clock = std::chrono::steady_clock;

// Returns what whole_number makes of the text matched by capture group `group`; every path bound
// below puts the event id in group 1.
std::optional<int64_t> id_in(const httplib::Request& req, int group = 1) {
    return whole_number(req.matches[group].str());
}

// The bearer token of the request, or empty.
std::string bearer_token(const httplib::Request& req) {
    // The prefix test is case-sensitive: "Bearer abc" gives "abc", while "bearer abc" or a bare
    // "Bearer " gives an empty token, which upload answers with 401.
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
}

// Judged against the current UTC time; any state other than open counts as closed.
bool window_open(const Event& event) { return window_state(event, utc_now()) == WindowState::open; }

// "4 MiB", "512 KiB", "900 bytes": a limit as a driver reads it.
std::string size_text(std::size_t bytes) {
    // Only exact multiples take the larger unit, so a limit is never rounded: 4u << 20 gives "4
    // MiB", 524288 gives "512 KiB", and 1536 stays "1536 bytes" because 1536 % 1024 is 512.
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string window_text(const Event& event) {
    // The two times appear as the event stores them, without reformatting.
    return "the event takes files from " + event.opens_at + " to " + event.closes_at;
}

// The files of a multipart upload, in the order sent.
// A NUL in a sent file name (which no database text can hold) is shown as
// U+FFFD.
std::vector<UploadedFile> uploaded_files(const httplib::Request& req) {
    std::vector<UploadedFile> files;
    // Only parts named "file" count; the hidden "token" part and any other part are skipped here.
    const auto range = req.files.equal_range("file");
    for (auto it = range.first; it != range.second; ++it) {
        // A part sent without a file name is still judged, under the name "upload".
        std::string name = it->second.filename.empty() ? "upload" : it->second.filename;
        // Each NUL becomes the three UTF-8 bytes of U+FFFD; the search can restart from the front
        // because the replacement holds no NUL.
        for (std::size_t at; (at = name.find('\0')) != std::string::npos;) name.replace(at, 1, "\xEF\xBF\xBD");
        files.push_back({std::move(name), it->second.content});
    }
    return files;
}

// Holds references to the league, limits and limiter, so those must outlive the server. Handlers
// can run on several threads at once, and the board cache is its only state of its own, guarded by
// boards_mutex_.
class Routes {
public:
    Routes(LeagueService& league, const ServerLimits& limits, RateLimiter& limiter)
        : league_(league), limits_(limits), limiter_(limiter) {}

    void events_page(const httplib::Request&, httplib::Response& res) {
        const std::vector<Event> events = league_.db().events();
        std::string body = "<h1>Events</h1>\n";
        if (events.empty()) return html_answer(res, 200, "Events", body + "<p>No event has been planned yet.</p>\n");
        // Read once so every row judges its window against the same moment.
        const std::string now = utc_now();
        body += "<div class=\"scroll\"><table>\n<thead><tr><th>Event</th><th class=\"wide\">Track</th><th>Window</th>"
                "</tr></thead>\n<tbody>\n";
        // Names and tracks are escaped; the link carries only the numeric id.
        for (const Event& e : events)
            body += "<tr><td class=\"wrap\"><a href=\"/events/" + std::to_string(e.id) + "\">" + html_escaped(e.name) +
                    "</a></td><td class=\"wide\">" + html_escaped(e.track) + "</td><td class=\"wrap\">" +
                    window_html(e, now) + "</td></tr>\n";
        html_answer(res, 200, "Events", body + "</tbody>\n</table></div>\n");
    }

    void events_json(const httplib::Request&, httplib::Response& res) {
        // The same events as the page, with times as stored and no window state.
        Json list = Json::array();
        for (const Event& e : league_.db().events())
            list.push_back({{"id", e.id}, {"name", e.name}, {"track", e.track}, {"opens_at", e.opens_at},
                            {"closes_at", e.closes_at}});
        json_answer(res, 200, Json{{"events", list}});
    }

    void leaderboard_page(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Event> event = event_of(req);
        if (!event) return html_answer(res, 404, "Not found", "<p>No such event.</p>\n");
        const std::string id = std::to_string(event->id);
        const std::string class_name = req.get_param_value("class");
        const std::vector<EventClass> classes = league_.db().classes(event->id);
        // An unknown ?class= is a 404 rather than quietly showing the main board.
        if (!class_name.empty() &&
            std::none_of(classes.begin(), classes.end(), [&](const EventClass& c) { return c.name == class_name; }))
            return html_answer(res, 404, "Not found", "<p>The event has no such class.</p>\n");
        std::string body;
        if (!classes.empty()) {
            // Each class has a board of its own: the event's rules first.
            body += "<p class=\"meta\">Classes:";
            // The shown class is bold text and the others are links. An empty name stands for the
            // main rules and gets no query, and a class name is query-encoded, then escaped again
            // for the attribute.
            auto item = [&](const std::string& name, const std::string& label) {
                const std::string href = "/events/" + id +
                                         (name.empty() ? "" : "?class=" + httplib::detail::encode_query_param(name));
                body += name == class_name ? " <strong>" + html_escaped(label) + "</strong>"
                                           : " <a href=\"" + html_escaped(href) + "\">" + html_escaped(label) + "</a>";
            };
            item("", "main rules");
            for (const EventClass& c : classes) item(c.name, c.name);
            body += "</p>\n";
        }
        // data-event and data-class tell leaderboard.js which JSON to poll, so the page and its
        // polls always ask for the same board.
        body += "<div id=\"board\" data-event=\"" + id + "\" data-class=\"" + html_escaped(class_name) + "\">" +
                leaderboard_html(*event, leaderboard(league_.db(), *event, class_name), utc_now()) + "</div>\n";
        // Served from /static rather than inline, so the policy's script-src 'self' lets it run.
        body += "<script src=\"/static/leaderboard.js\"></script>\n";
        body += "<p class=\"meta\">Results: <a href=\"/events/" + id + "/results.html\">HTML</a>, <a href=\"/events/" +
                id + "/results.csv\">CSV</a>, <a href=\"/events/" + id + "/results.json\">JSON</a></p>\n";
        html_answer(res, 200, event->name, body);
    }

    // The leaderboard as JSON, with an entity tag: a client polling it gets
    // 304 and no body while nothing changed.
    void leaderboard_json_answer(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Event> event = event_of(req);
        if (!event) return error_answer(res, 404, "no such event");
        const std::string class_name = req.get_param_value("class");
        // An empty class asks for the main board and needs no check.
        if (!class_name.empty()) {
            const std::vector<EventClass> classes = league_.db().classes(event->id);
            if (std::none_of(classes.begin(), classes.end(), [&](const EventClass& c) { return c.name == class_name; }))
                return error_answer(res, 404, "the event has no such class");
        }
        const Board board = board_of(*event, class_name);
        const std::string& body = board.body;
        const std::string& tag = board.tag;
        // The tag and no-cache go out on a 304 as well as on a 200, so the client keeps
        // revalidating on every poll.
        res.set_header("ETag", tag);
        res.set_header("Cache-Control", "no-cache");
        // An exact string match: the quoted tag must come back unchanged, and a list or weak tag
        // gets the full body.
        if (req.get_header_value("If-None-Match") == tag) {
            res.status = 304;
            return;
        }
        res.status = 200;
        res.set_content(body, "application/json");
    }

    // Keeps an open leaderboard page current: polls the JSON form with its
    // entity tag every 15 seconds and redraws the table when it changed. The
    // page shows the same table without it.
    void leaderboard_script(const httplib::Request&, httplib::Response& res) {
        // The first poll waits 15 s because the page already holds the table. The tag stays null
        // until the first 200, and text goes in through textContent, so no driver name becomes
        // markup. A missing tbody means the board was empty when drawn, so the first rows reload
        // the page. A failed fetch is swallowed and the next poll is still scheduled.
        static constexpr const char* script = R"(
"use strict";
(function () {
  const board = document.getElementById("board");
  if (!board) return;
  const url = "/api/v1/events/" + board.dataset.event + "/leaderboard" +
    (board.dataset.class ? "?class=" + encodeURIComponent(board.dataset.class) : "");
  let tag = null;
  const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  function shortTime(iso) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d):\d\dZ$/.exec(iso || "");
    return m ? Number(m[3]) + " " + months[Number(m[2]) - 1] + ", " + m[4] : (iso || "");
  }
  function cell(text, className) {
    const td = document.createElement("td");
    if (className) td.className = className;
    td.textContent = text === null || text === undefined ? "" : String(text);
    return td;
  }
  function gap(ms) { return ms > 0 ? "+" + (ms / 1000).toFixed(3) : ""; }
  function draw(doc) {
    const table = board.querySelector("tbody");
    if (!table) { if (doc.leaderboard.length) location.reload(); return; }
    table.replaceChildren();
    for (const r of doc.leaderboard) {
      const tr = document.createElement("tr");
      const driver = cell(r.driver);
      const team = document.createElement("span");
      team.className = "sub";
      const aids = r.aids ? "aids " + r.aids : "";
      team.textContent = r.team && aids ? r.team + " \u00b7 " + aids : (r.team || aids);
      driver.append(team);
      tr.append(cell(r.position, "num"), driver, cell(r.laptime, "num"), cell(gap(r.gap_ms), "num"),
                cell(r.team, "wide"), cell(r.car_nr, "num wide"), cell(r.gpx_version, "wide"), cell(r.aids, "wide"),
                cell(shortTime(r.received_at), "wide"));
      table.append(tr);
    }
  }
  async function poll() {
    try {
      const answer = await fetch(url, { headers: tag ? { "If-None-Match": tag } : {} });
      if (answer.status === 200) { tag = answer.headers.get("ETag"); draw(await answer.json()); }
    } catch (e) { /* the next poll tries again */ }
    setTimeout(poll, 15000);
  }
  setTimeout(poll, 15000);
})();
)";
        res.status = 200;
        // A browser may run a cached copy of the script for up to an hour.
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(script, "text/javascript; charset=utf-8");
    }

    void results(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Event> event = event_of(req);
        if (!event) return error_answer(res, 404, "no such event");
        // The path's pattern only admits csv, html or json, so the last branch of each choice is
        // html.
        const std::string kind = req.matches[2].str();
        const ResultsFormat format = kind == "csv" ? ResultsFormat::csv
                                     : kind == "json" ? ResultsFormat::json
                                                      : ResultsFormat::html;
        const char* type = kind == "csv" ? "text/csv; charset=utf-8"
                           : kind == "json" ? "application/json"
                                            : "text/html; charset=utf-8";
        res.status = 200;
        res.set_content(league_.results(*event, format), type);
    }

    // POST /api/v1/events/{id}/submissions, Authorization: Bearer TOKEN,
    // multipart/form-data with one or more "file" parts.
    void upload_api(const httplib::Request& req, httplib::Response& res) {
        Json answer;
        // Every outcome, refusals included, is JSON with upload's status.
        const int status = upload(req, bearer_token(req), answer);
        json_answer(res, status, answer);
    }

    // The personal upload link: a page with the form, and its answer.
    void upload_form(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Event> event = event_of(req);
        if (!event) return html_answer(res, 404, "Not found", "<p>No such event.</p>\n");
        const std::string token = req.get_param_value("token");
        // The link's token is checked before the form is drawn.
        const std::optional<Entrant> entrant = entrant_of(token);
        std::string body = "<h1>" + html_escaped(event->name) + "</h1>\n<p class=\"meta\">" + html_escaped(event->track) +
                           " &middot; " + window_html(*event, utc_now()) + "</p>\n";
        // A driver who follows an old link learns it at once, not after
        // choosing files.
        if (!entrant)
            return html_answer(res, 401, event->name,
                               body + "<p class=\"failed\">This upload link is not valid: it was revoked or mistyped. "
                                      "Ask the organiser for a new one.</p>\n");
        // The token travels back in a hidden field so the POST can carry it. The limits shown come
        // from limits_, the same values upload enforces.
        body += "<div class=\"box\"><p>Sending as <strong>" + html_escaped(entrant->name) + "</strong>" +
                (entrant->team.empty() ? std::string() : " (" + html_escaped(entrant->team) + ")") +
                ".</p>\n<form method=\"post\" action=\"/events/" + std::to_string(event->id) +
                "/upload\" enctype=\"multipart/form-data\">\n<input type=\"hidden\" name=\"token\" value=\"" +
                html_escaped(token) +
                "\" />\n<p><label>Hotlap or saved game files<br /><input type=\"file\" name=\"file\" multiple "
                "required /></label></p>\n<p class=\"meta\">Up to " + std::to_string(limits_.max_files) +
                " files and " + size_text(limits_.max_body) + " at once. Every file is checked against the event's rules as it arrives.</p>\n"
                "<p><button class=\"main\" type=\"submit\">Send</button></p>\n</form></div>\n";
        html_answer(res, 200, event->name, body);
    }

    void upload_form_post(const httplib::Request& req, httplib::Response& res) {
        std::string token;
        // In a multipart form, cpp-httplib puts plain fields in req.files as well, so the hidden
        // token is read from there.
        if (const auto it = req.files.find("token"); it != req.files.end()) token = it->second.content;
        Json answer;
        const int status = upload(req, token, answer);
        std::string body = "<h1>Your upload</h1>\n";
        // "error" is present only when upload refused the whole request before judging any file.
        if (answer.contains("error")) {
            body += "<p class=\"failed\">" + html_escaped(answer["error"].get<std::string>()) + "</p>\n";
        } else {
            body += "<ul>\n";
            // Each file is refused, allowed, or not allowed with the rules it broke; each value is
            // dumped as JSON, so a string shows in quotes and a number as it is.
            for (const Json& f : answer["submissions"]) {
                body += "<li><strong>" + html_escaped(f["file"].get<std::string>()) + "</strong>: ";
                if (f.contains("refused")) {
                    body += "<span class=\"failed\">refused: " + html_escaped(f["refused"].get<std::string>()) +
                            "</span>";
                } else if (f["allowed"] == true) {
                    body += "<span class=\"passed\">passed</span>";
                } else {
                    body += "<span class=\"failed\">not allowed</span><ul>\n";
                    for (const Json& b : f["check"]["broken"])
                        body += "<li>" + html_escaped(b["key"].get<std::string>()) + " = " +
                                html_escaped(b["value"].dump()) + " (" + html_escaped(b["test"].get<std::string>()) +
                                ")" + (b["message"].is_string() ? ": " + html_escaped(b["message"].get<std::string>())
                                                                : std::string()) +
                                "</li>\n";
                    body += "</ul>";
                }
                body += "</li>\n";
            }
            body += "</ul>\n";
        }
        // With no such event there is nowhere to link back to, so the links are left out.
        if (const std::optional<Event> event = event_of(req)) {
            const std::string id = std::to_string(event->id);
            body += "<p><a href=\"/events/" + id + "/upload?token=" + html_escaped(httplib::detail::encode_query_param(token)) +
                    "\">Send another file</a> &middot; <a href=\"/events/" + id + "\">Leaderboard</a></p>\n";
        }
        // The page carries upload's status, so a refused request is shown with its 4xx code.
        html_answer(res, status, "Your upload", body);
    }

private:
    // An event's leaderboard as JSON with its tag, kept until the league
    // changes: pollers cost no database work while nothing happens.
    struct Board {
        // The league's change count when the body was built.
        uint64_t changes = 0;
        std::string body, tag;
    };
    Board board_of(const Event& event, const std::string& class_name) {
        // The count is read before building, so a change made during the build leaves the stored
        // board with the older count and gets it rebuilt on the next request. The lock is not held
        // while building, so two threads may build the same board, and the later store wins.
        const uint64_t changes = league_.changes();
        {
            std::lock_guard lock(boards_mutex_);
            const auto it = boards_.find({event.id, class_name});
            if (it != boards_.end() && it->second.changes == changes) return it->second;
        }
        Board board;
        board.changes = changes;
        board.body = leaderboard_json(event, leaderboard(league_.db(), event, class_name), class_name).dump() + "\n";
        // The first 32 characters of the body's hash, quoted as ETag syntax needs. A rebuild with
        // the same content gives the same tag, so pollers still get 304.
        board.tag = "\"" + token_hash(board.body).substr(0, 32) + "\"";
        std::lock_guard lock(boards_mutex_);
        boards_[{event.id, class_name}] = board;
        return board;
    }

    std::optional<Entrant> entrant_of(const std::string& token) {
        // An empty token never reaches the database; only the token's hash is looked up.
        if (token.empty()) return std::nullopt;
        const std::optional<int64_t> id = league_.db().entrant_of_token(token_hash(token));
        return id ? league_.db().entrant(*id) : std::nullopt;
    }

    std::optional<Event> event_of(const httplib::Request& req) {
        const std::optional<int64_t> id = id_in(req);
        return id ? league_.db().event(*id) : std::nullopt;
    }

    // Checks the token, the event's window, the limits; judges and stores
    // every file. Returns the status and fills the answer.
    int upload(const httplib::Request& req, const std::string& token, Json& answer) {
        // The comma operator stores the answer, then returns the status.
        if (token.empty()) return answer = Json{{"error", "an upload token is needed"}}, 401;
        const std::string hash = token_hash(token);
        const std::optional<Entrant> entrant = entrant_of(token);
        if (!entrant) return answer = Json{{"error", "this upload token is not valid (revoked or unknown)"}}, 401;
        const std::optional<Event> event = event_of(req);
        if (!event) return answer = Json{{"error", "no such event"}}, 404;
        if (!window_open(*event)) {
            answer = Json{{"error", "outside the event's window: " + window_text(*event)},
                          {"opens_at", event->opens_at},
                          {"closes_at", event->closes_at}};
            return 403;
        }
        const std::vector<UploadedFile> files = uploaded_files(req);
        if (files.empty()) return answer = Json{{"error", "no file: send the files as \"file\" parts"}}, 400;
        if (files.size() > limits_.max_files)
            return answer = Json{{"error", "at most " + std::to_string(limits_.max_files) + " files per request"}},
                   413;
        // Checked last, so a request refused for token, window or file count uses none of the
        // allowance. The limiter is keyed by the hash, not the raw token.
        if (!limiter_.admit(hash))
            return answer = Json{{"error", "at most " + std::to_string(limits_.uploads_per_minute) +
                                               " uploads per minute; try again shortly"}},
                   429;

        Json list = Json::array();
        // Folds the files' statuses into one, starting from 422. A 201 always replaces it, a 200
        // replaces anything but 201, and a 500 replaces whatever came before. Traces: 200 then 422
        // gives 200, 201 then 200 gives 201, and 201 then 500 gives 500.
        int status = 422;
        for (const UploadedFile& file : files) {
            const UploadResult r = league_.accept(*event, *entrant, file);
            list.push_back(upload_json(r));
            if (r.status == 201 || (r.status == 200 && status != 201)) status = r.status;
            if (r.status == 500) status = 500;
        }
        answer = Json{{"submissions", list}};
        return status;
    }

    LeagueService& league_;
    const ServerLimits& limits_;
    RateLimiter& limiter_;
    std::mutex boards_mutex_;
    // One entry per event and class name asked for, with an empty name for the main rules. A stale
    // entry is overwritten, not added again.
    std::map<std::pair<int64_t, std::string>, Board> boards_;  // by event and class
};

}  // namespace

std::span<const ApiRoute> api_routes() {
    // Static storage, so the span stays valid after return.
    static constexpr ApiRoute routes[] = {
        {"GET", "/api/v1/events"},
        {"GET", "/api/v1/events/{id}/leaderboard"},
        {"POST", "/api/v1/events/{id}/submissions"},
        {"GET", "/api/v1/seasons/{id}/standings"},
    };
    return routes;
}

bool RateLimiter::admit(const std::string& key) {
    // With a shared database the count lives there, so all servers that share the league share one
    // allowance.
    if (shared_) return shared_->count_upload(key, per_minute_);
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto& times = recent_[key];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
    // With 30 per minute, 30 uploads in the first 20 s pass and one at 40 s is refused. A refused
    // attempt is not recorded, so retrying does not push back the time when the first entry drops
    // out at 61 s.
    if (static_cast<int>(times.size()) >= per_minute_) return false;
    times.push_back(now);
    return true;
}

void mount_routes(httplib::Server& http, LeagueService& league, const ServerLimits& limits, RateLimiter& limiter,
                  const EmbedSettings& embed) {
    // Created once for every route below, so all handlers share its board cache.
    const auto r = std::make_shared<Routes>(league, limits, limiter);
    // A larger body is refused by cpp-httplib with 413, which the error handler below puts into
    // words.
    http.set_payload_max_length(limits.max_body);
    // Clients that poll or upload keep their connection for many requests.
    http.set_keep_alive_max_count(1000);
    // Headers and body go out as written, not held back for an
    // acknowledgement the client delays.
    http.set_tcp_nodelay(true);
    // In each pattern, (\d+) is capture group 1, which id_in reads; the results path captures its
    // format as group 2.
    http.Get("/", logged(r, &Routes::events_page));
    http.Get("/api/v1/events", logged(r, &Routes::events_json));
    http.Get(R"(/events/(\d+))", logged(r, &Routes::leaderboard_page));
    http.Get(R"(/api/v1/events/(\d+)/leaderboard)", logged(r, &Routes::leaderboard_json_answer));
    http.Get(R"(/events/(\d+)/results\.(csv|html|json))", logged(r, &Routes::results));
    http.Get("/static/leaderboard.js", logged(r, &Routes::leaderboard_script));
    http.Post(R"(/api/v1/events/(\d+)/submissions)", logged(r, &Routes::upload_api));
    http.Get(R"(/events/(\d+)/upload)", logged(r, &Routes::upload_form));
    http.Post(R"(/events/(\d+)/upload)", logged(r, &Routes::upload_form_post));
    mount_organiser_routes(http, league);
    mount_standings_routes(http, league, embed);

    // Every answer: no sniffing, no framing, nothing loaded from elsewhere.
    // The embeddable standings set their own policy.
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        // Set only when a handler has not set its own policy.
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
                       "form-action 'self'; frame-ancestors 'none'");
        res.set_header("Referrer-Policy", "no-referrer");
    });
    // A failure in a handler: the database out of reach is 503 with a time
    // to try again; anything else a plain 500 that tells nothing of it.
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
        std::string message = "the request could not be served";
        res.status = 500;
        try {
            // Rethrown only to tell the failure apart by type. The exception's text goes to
            // standard error and never into the answer.
            std::rethrow_exception(failure);
        } catch (const sql::Unavailable& e) {
            res.status = 503;
            message = "the league's database is out of reach; try again shortly";
            res.set_header("Retry-After", "5");
            std::fprintf(stderr, "%s %s 503 (%s)\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s %s 500 (%s)\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "%s %s 500\n", req.method.c_str(), req.path.c_str());
        }
        // Paths starting with /api/ get JSON; every other path gets a page.
        if (req.path.rfind("/api/", 0) == 0)
            error_answer(res, res.status, message);
        else
            html_answer(res, res.status, res.status == 503 ? "Unavailable" : "Failure",
                        "<p>" + html_escaped(message) + "</p>\n");
    });
    // Unknown paths and failures still get an answer that says so.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // An answer that already has a body keeps it; only bare statuses, such as an unmatched
        // path or an oversized request, get one here.
        if (!res.body.empty()) return;
        std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        const std::string message = res.status == 413 ? "the request is larger than the server takes"
                                    : res.status == 404 ? "not found"
                                                        : "the request could not be served";
        if (req.path.rfind("/api/", 0) == 0)
            error_answer(res, res.status, message);
        else
            html_answer(res, res.status, message, "<p>" + html_escaped(message) + "</p>\n");
    });
}

}  // namespace quelbix::server
