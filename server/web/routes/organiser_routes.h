// The organisers' pages: login (a session cookie: a random 256-bit value
// stored only as a hash, HttpOnly, SameSite=Strict, 12 hours), logout, and
// behind them the league's seasons, events, entrants and their upload links,
// every submission with its verdict, report and file, and rules changes that
// judge every stored file again. Every form that changes something carries
// the session's CSRF token.
#pragma once

#include <string>

#include "league/league_service.h"
#include "web/http/router.h"

namespace quelbix::server {

// `public_url`: --public-url, or empty.
void mount_organiser_routes(Router& router, LeagueService& league, const std::string& public_url);

}  // namespace quelbix::server
