// The organisers' and stewards' pages, from the page models the league
// service fills (league/desks.h): the dashboard, an entrant's new upload
// link, an event's submissions with its stewarding, a rules change's
// outcome and a season's settings with its deductions. Every form carries
// the session's CSRF token.
#pragma once

#include <string>
#include <vector>

#include "league/desks.h"
#include "league/league_service.h"
#include "web/pages/html.h"

namespace quelbix::server {

SafeHtml organiser_desk_html(const OrganiserDesk& desk);
// A new upload link: `address` is the whole address to send the entrant.
SafeHtml upload_link_html(const NewLink& link, const std::string& address);
SafeHtml event_desk_html(const EventDesk& desk, const Session& session);
SafeHtml entrant_desk_html(const EntrantDesk& desk, const Session& session);
SafeHtml accounts_html(const AccountsDesk& desk);
// What a correction or a rules change did, one line each, and the way back.
SafeHtml changes_html(const std::string& title, const std::vector<std::string>& changes, const std::string& back);
SafeHtml season_desk_html(const SeasonDesk& desk, const Session& session);

// "+5.000 s", "disqualified", "−2.5 points": a decision as its table says it.
std::string decision_text(const Decision& decision);

}  // namespace quelbix::server
