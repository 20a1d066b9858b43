// The league's HTTP interface: pages for everyone (events,
// leaderboards, results, standings), upload links, the organisers' and
// stewards' pages and the JSON API. Each handler reads the request, checks
// who sends it, makes one call of the league service and writes the answer
// from a template (or as JSON).
//
// The routes live by who uses them, each file with its mount function:
//   public_routes.cpp     events, leaderboards, results, uploads
//   standings_routes.cpp  seasons' standings, their exports and embeddable page
//   organiser_routes.cpp  login, the dashboard, entrants, seasons, events, rules
//   steward_routes.cpp    decisions, final results, standings settings, the audit trail
// A new page is a template in web/templates/, its page function in
// web/pages/ and a route beside those of its users.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "league/league_service.h"
#include "web/http/http_server.h"
#include "web/http/router.h"
#include "web/routes/standings_routes.h"

namespace quelbix::server {

// The JSON API's routes, as server/openapi.json describes them: method and
// path template ("GET", "/api/v1/events/{id}/leaderboard").
struct ApiRoute {
    const char* method;
    const char* path;
};
std::span<const ApiRoute> api_routes();

// How the site is served: who may frame the embeddable standings, where
// people reach it (--public-url: the cookie's Secure, whole upload links,
// the pages' links under its path), and the folder of the analyser's page
// served at /analyse/ (none: a page says it is not installed).
struct SiteSettings {
    EmbedSettings embed;
    std::string public_url;
    std::string analyse_site;
};

// Registers every route with what its body may hold, and the response
// headers every answer carries. While the league's database cannot be
// reached every route that needs it answers 503 with Retry-After. Returns
// the routes registered.
std::vector<RouteEntry> mount_routes(HttpServer& http, LeagueService& league, const SiteSettings& site = {});

}  // namespace quelbix::server
