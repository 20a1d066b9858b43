// The pages everyone sees: the events, an event's leaderboard, a driver's
// upload page and its answer, the seasons, the organisers' login, and the
// short pages that say what went wrong. Each returns a page's body for
// html_page().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "league/desks.h"
#include "league/league_service.h"
#include "web/pages/html.h"

namespace quelbix::server {

SafeHtml events_html(const std::vector<Event>& events, std::string_view now);

// The board itself (the part the page's script redraws): the event, where
// its window stands and its table.
SafeHtml board_html(const Event& event, const std::vector<LeaderboardRow>& rows, std::string_view now);
// The whole leaderboard page: the classes, the board, its script and the
// results' links. `script` is the script's path.
SafeHtml leaderboard_html(const EventBoard& board, std::string_view script);

// A personal upload link's page for one event: the form, or that the link
// is not valid. `script` is the path of the script that checks the chosen
// files in the page before they are sent.
SafeHtml upload_form_html(const UploadDesk& desk, const std::string& token, const ServerLimits& limits,
                          std::string_view script);
// An entrant's upload link's page: a form for each event whose window is
// open, or that the link is not valid.
SafeHtml driver_desk_html(const DriverDesk& desk, const std::string& token, const ServerLimits& limits,
                          std::string_view script);
// What an upload sent through that form did, file by file.
SafeHtml upload_answer_html(const UploadAnswer& answer, const std::string& token);

SafeHtml seasons_html(const std::vector<SeasonName>& seasons);

SafeHtml login_html();

// A short page: a sentence (marked failed or not), a heading above it and a
// link below it where given.
struct Message {
    Message(std::string text, bool failed = false, std::string heading = {}, std::string link = {},
            std::string link_label = {})
        : text(std::move(text)),
          failed(failed),
          heading(std::move(heading)),
          link(std::move(link)),
          link_label(std::move(link_label)) {}
    std::string text;
    bool failed = false;
    std::string heading;
    std::string link, link_label;  // href and its text
};
SafeHtml message_html(const Message& message);

// "no such event" as a page says it: "No such event.".
std::string sentence(std::string_view reason);

// "4 MiB", "512 KiB", "900 bytes": a limit as a driver reads it.
std::string size_text(std::size_t bytes);

}  // namespace quelbix::server
