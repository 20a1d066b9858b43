#include "web/routes/routes.h"

#include "web/http/failures.h"
#include "web/http/site_address.h"
#include "web/routes/analyse_routes.h"
#include "web/http/static_files.h"
#include "web/routes/organiser_routes.h"
#include "web/routes/public_routes.h"
#include "web/routes/steward_routes.h"

namespace quelbix::server {

std::span<const ApiRoute> api_routes() {
    static constexpr ApiRoute routes[] = {
        {"GET", "/api/v1/events"},
        {"GET", "/api/v1/events/{id}/leaderboard"},
        {"POST", "/api/v1/events/{id}/submissions"},
        {"GET", "/api/v1/seasons/{id}/standings"},
        {"GET", "/api/v1/openapi.json"},
    };
    return routes;
}

std::vector<RouteEntry> mount_routes(httplib::Server& http, LeagueService& league, const SiteSettings& site) {
    http.set_payload_max_length(league.limits().max_body);
    // Clients that poll or upload keep their connection for many requests.
    http.set_keep_alive_max_count(1000);
    // Headers and body go out as written, not held back for an
    // acknowledgement the client delays.
    http.set_tcp_nodelay(true);
    Router router(http);
    mount_public_routes(router, league);
    mount_static_files(router);
    mount_analyse_site(router, site.analyse_site);
    mount_organiser_routes(router, league, site.public_url);
    mount_steward_routes(router, league);
    mount_standings_routes(router, league, site.embed);
    answer_failures(http, public_path(site.public_url));
    return router.routes();
}

}  // namespace quelbix::server
