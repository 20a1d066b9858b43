// The pages and API everyone uses: the events, each event's leaderboard (a
// page and JSON with an entity tag), its results as the console writes
// them, and uploads through personal links (a page with a form, and the
// API with a bearer token).
#pragma once

#include "league/league_service.h"
#include "web/http/router.h"

namespace quelbix::server {

void mount_public_routes(Router& router, LeagueService& league);

}  // namespace quelbix::server
