#include "web/routes/routes.h"

#include "web/http/failures.h"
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
    };
    return routes;
}

std::vector<RouteEntry> mount_routes(HttpServer& http, LeagueService& league, const EmbedSettings& embed) {
    Router router(http);
    mount_public_routes(router, league);
    mount_static_files(router);
    mount_organiser_routes(router, league);
    mount_steward_routes(router, league);
    mount_standings_routes(router, league, embed);
    answer_failures(http);
    return router.routes();
}

}  // namespace quelbix::server
