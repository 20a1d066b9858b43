// The public pages of a league's seasons: the list of seasons, each
// season's standings (in each class) as a page, CSV, JSON and a small page
// other sites may frame.
#pragma once

#include <string>
#include <string_view>

#include "league/league_service.h"
#include "web/http/router.h"

namespace quelbix::server {

// Who may frame the embeddable standings: a Content-Security-Policy
// frame-ancestors list of 'self', 'none', * or origins such as
// https://league.example or https://*.example.org.
struct EmbedSettings {
    std::string frame_ancestors = "'self'";
};

// Why `list` cannot be a frame-ancestors list, or an empty text. Only the
// forms above: nothing that could end the header's directive or add
// another.
std::string frame_ancestors_error(std::string_view list);

void mount_standings_routes(Router& router, LeagueService& league, const EmbedSettings& embed);

}  // namespace quelbix::server
