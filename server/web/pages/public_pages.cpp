/*
 * Builds the pages anyone can open: the events list, a leaderboard with its class links, the
 * upload pages an entrant's link leads to, the answer after an upload, the seasons list, the login
 * page and a general message. Each function copies its model into a View and renders one template.
 * Fragments rendered here, such as the board, the upload box and the scripts, nest in as "_html"
 * values. Both upload pages take the link's token and the server's limits and share link_refusal,
 * so they refuse a missing link and a withdrawn entrant in the same words.
 */
#include "web/pages/public_pages.h"

#include <cstdio>

#include "web/pages/shown_times.h"

namespace quelbix::server {
namespace {

std::string gap_text(int64_t gap_ms) {
    // The leader's gap of 0, and any negative value, show as nothing.
    if (gap_ms <= 0) return "";
    char text[32];
    // Milliseconds become seconds with three decimals: 1234 gives "+1.234", and 61050 gives
    // "+61.050".
    std::snprintf(text, sizeof text, "+%.3f", static_cast<double>(gap_ms) / 1000.0);
    return text;
}

// What a phone shows under the driver's name in place of the wide columns.
std::string phone_line(const LeaderboardRow& r) {
    if (r.aids.empty()) return r.team;
    // No aids gives the team alone, which may be empty. Aids with no team gives "aids X", and both
    // give "Team · aids X".
    return r.team.empty() ? "aids " + r.aids : r.team + " \u00b7 aids " + r.aids;
}

View broken_rule(const BrokenRule& b) {
    return View()
        .text("key", b.key)
        .text("value", b.value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace))
        .text("test", b.test)
        .flag("has_message", !b.message.empty())
        .text("message", b.message);
}

// Why a link's page takes no files: none, or an empty text when it does.
std::string link_refusal(const std::optional<Entrant>& entrant) {
    // A token with no entrant behind it is checked first, so only a valid link tells an entrant
    // that they are withdrawn.
    if (!entrant) return "This upload link is not valid: it was revoked or mistyped. Ask the organiser for a new one.";
    if (entrant->withdrawn) return "You are withdrawn from the league: this link takes no files. Ask the organiser.";
    return {};
}

// The form that sends files to `event`, with what the page's check before
// sending needs: the event's rules, its track and the entrant's name.
SafeHtml upload_box_html(const Event& event, const Entrant& entrant, const std::string& token,
                         const ServerLimits& limits) {
    // The rules, track, any_track, entrant name and match_driver_name serve the check before
    // sending. The limits give the most files per send and the largest size, the size written by
    // size_text.
    return render(Template::upload_box, View()
                                            .number("id", event.id)
                                            .text("rules", event.rules)
                                            .text("track", event.track)
                                            .flag("any_track", event.any_track)
                                            .text("entrant", entrant.name)
                                            .flag("match_driver_name", event.match_driver_name)
                                            .text("token", token)
                                            .number("max_files", static_cast<int64_t>(limits.max_files))
                                            .text("max_size", size_text(limits.max_body)));
}

}  // namespace

std::string sentence(std::string_view reason) {
    std::string text(reason);
    // Only an ASCII lower-case first letter is raised. A text already ending in '.' gets no second
    // one, and an empty text stays empty: "file too large" becomes "File too large.".
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

std::string size_text(std::size_t bytes) {
    // Uses the largest unit that divides the size exactly: 4194304 gives "4 MiB", 2048 gives "2
    // KiB", and 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

SafeHtml events_html(const std::vector<Event>& events, std::string_view now) {
    std::vector<View> rows;
    for (const Event& e : events)
        rows.push_back(View()
                           .number("id", e.id)
                           .text("name", e.name)
                           .text("track", e.track)
                           .html("window_html", window_html(e, now)));
    return render(Template::events, View().flag("any", !events.empty()).list("events", rows));
}

SafeHtml board_html(const Event& event, const std::vector<LeaderboardRow>& rows, std::string_view now) {
    std::vector<View> lines;
    // Rows keep the order given, and each position is the row's own. A row without a car number
    // shows an empty car cell.
    for (const LeaderboardRow& r : rows)
        lines.push_back(View()
                            .number("position", r.position)
                            .text("driver", r.driver)
                            .text("phone", phone_line(r))
                            .text("lap", lap_text(r.lap_ms))
                            .text("gap", gap_text(r.gap_ms))
                            .text("team", r.team)
                            .text("car", r.car_nr ? std::to_string(*r.car_nr) : std::string())
                            .text("version", r.gpx_version)
                            .text("aids", r.aids)
                            .html("received_html", time_html(r.received_at, TimeForm::short_form)));
    // final and provisional never both hold: provisional needs an empty final_at and closes_at at
    // or before now. An event still open sets neither.
    return render(Template::board, View()
                                       .text("name", event.name)
                                       .text("track", event.track)
                                       .html("window_html", window_html(event, now))
                                       .flag("final", !event.final_at.empty())
                                       .flag("provisional", event.final_at.empty() && event.closes_at <= now)
                                       .flag("any", !rows.empty())
                                       .list("rows", lines));
}

SafeHtml leaderboard_html(const EventBoard& board, std::string_view script) {
    const std::string id = std::to_string(board.event.id);
    std::vector<View> classes;
    // Adds one class link. The main rules (empty name) link to the bare event page, and other
    // classes add ?class= with the name url-encoded, as in "/events/12?class=Pro%20Am". current
    // marks the link whose name equals board.class_name, so the main rules are current when the
    // board is for no class.
    auto item = [&](const std::string& name, const std::string& label) {
        classes.push_back(View()
                              .text("label", label)
                              .text("href", "/events/" + id + (name.empty() ? "" : "?class=" + url_encoded(name)))
                              .flag("current", name == board.class_name));
    };
    // Each class has a board of its own: the event's rules first.
    item("", "main rules");
    for (const EventClass& c : board.classes) item(c.name, c.name);
    // has_classes is off when the event has no classes, even though classes still holds the main
    // rules link.
    return render(Template::leaderboard, View()
                                             .flag("has_classes", !board.classes.empty())
                                             .list("classes", classes)
                                             .text("id", id)
                                             .text("class_name", board.class_name)
                                             .html("board_html", board_html(board.event, board.rows, board.now))
                                             .text("script", script));
}

SafeHtml upload_form_html(const UploadDesk& desk, const std::string& token, const ServerLimits& limits,
                          std::string_view script) {
    View view;
    view.text("name", desk.event.name)
        .text("track", desk.event.track)
        .html("window_html", window_html(desk.event, desk.now))
        .flag("valid", desk.entrant && !desk.entrant->withdrawn)
        .text("invalid", link_refusal(desk.entrant));
    // A withdrawn entrant still gets its name and box set here, and only a missing entrant leaves
    // these keys out. The scripts fragment is rendered only when script is not empty.
    if (desk.entrant) {
        view.text("entrant", desk.entrant->name)
            .flag("has_team", !desk.entrant->team.empty())
            .text("team", desk.entrant->team)
            .html("box_html", upload_box_html(desk.event, *desk.entrant, token, limits))
            .html("scripts_html",
                  script.empty() ? SafeHtml{} : render(Template::upload_scripts, View().text("script", script)));
    }
    return render(Template::upload_form, view);
}

SafeHtml driver_desk_html(const DriverDesk& desk, const std::string& token, const ServerLimits& limits,
                          std::string_view script) {
    View view;
    view.flag("valid", desk.entrant && !desk.entrant->withdrawn).text("invalid", link_refusal(desk.entrant));
    if (desk.entrant) {
        std::vector<View> events;
        // One upload box per open event, each with the same token and limits.
        for (const Event& e : desk.open_events)
            events.push_back(View()
                                 .number("id", e.id)
                                 .text("name", e.name)
                                 .text("track", e.track)
                                 .html("window_html", window_html(e, desk.now))
                                 .html("box_html", upload_box_html(e, *desk.entrant, token, limits)));
        view.text("entrant", desk.entrant->name)
            .flag("has_team", !desk.entrant->team.empty())
            .text("team", desk.entrant->team)
            .flag("any", !events.empty())
            .list("events", events)
            .html("scripts_html",
                  script.empty() ? SafeHtml{} : render(Template::upload_scripts, View().text("script", script)));
    }
    return render(Template::driver_desk, view);
}

SafeHtml upload_answer_html(const UploadAnswer& answer, const std::string& token) {
    std::vector<View> files;
    for (const UploadResult& r : answer.files) {
        // A refused file has no verdict to show, so its broken list stays empty and both passed
        // and not_allowed stay off. This way exactly one of refused, passed and not_allowed holds
        // for each file.
        const bool refused = !r.refusal.empty();
        std::vector<View> broken;
        if (!refused)
            for (const BrokenRule& b : r.entry.verdict.broken) broken.push_back(broken_rule(b));
        files.push_back(View()
                            .text("file", r.entry.file)
                            .flag("refused", refused)
                            .text("refusal", r.refusal)
                            .flag("passed", !refused && r.entry.allowed())
                            .flag("not_allowed", !refused && !r.entry.allowed())
                            .list("broken", broken));
    }
    // The id falls back to 0 when the answer has no event, and has_event tells the template
    // whether to use it. The token is url-encoded here, as url_encoded does for a query value or a
    // path part.
    return render(Template::upload_answer, View()
                                               .flag("failed", !answer.error.empty())
                                               .text("error", answer.error)
                                               .list("files", files)
                                               .flag("has_event", answer.event.has_value())
                                               .number("id", answer.event ? answer.event->id : 0)
                                               .text("token", url_encoded(token)));
}

SafeHtml seasons_html(const std::vector<SeasonName>& seasons) {
    std::vector<View> items;
    // Each season links to its standings: season 3 links to "/seasons/3/standings".
    for (const SeasonName& s : seasons)
        items.push_back(View().text("href", "/seasons/" + std::to_string(s.id) + "/standings").text("name", s.name));
    return render(Template::seasons, View().flag("any", !seasons.empty()).list("seasons", items));
}

SafeHtml login_html() { return render(Template::login, View()); }

SafeHtml message_html(const Message& m) {
    // The heading and the link are optional, and has_heading and has_link follow whether their
    // texts are empty.
    return render(Template::message, View()
                                         .flag("has_heading", !m.heading.empty())
                                         .text("heading", m.heading)
                                         .flag("failed", m.failed)
                                         .text("text", m.text)
                                         .flag("has_link", !m.link.empty())
                                         .text("href", m.link)
                                         .text("label", m.link_label));
}

}  // namespace quelbix::server
