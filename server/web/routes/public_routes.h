// The pages and API everyone uses: the events, each event's leaderboard (a
// page and JSON with an entity tag), its results as the console writes
// them, and uploads through personal links (a page with a form, and the
// API with a bearer token).
#pragma once

#include "league/league_service.h"
#include "web/http/router.h"

namespace quelbix::server {

// With `analyser` (the analyser's site is served at /analyse/), the upload
// page loads its module and shows each chosen file's verdict by the
// event's rules before the file is sent.
void mount_public_routes(Router& router, LeagueService& league, bool analyser = false);

}  // namespace quelbix::server
