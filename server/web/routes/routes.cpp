/*
 * Assembles the server's routes on one router: the analyser's site first, then the public pages,
 * static files, the API description and the organiser, steward and standings routes. It ends by
 * setting the failure answers on the HTTP server under the public URL's path. It also lists the
 * JSON API's method and path templates, and serves the compiled-in API description with an entity
 * tag so that clients can revalidate it.
 */
#include "web/routes/routes.h"

#include "web/embedded_files.h"
#include "web/http/failures.h"
#include "web/http/request.h"
#include "web/http/site_address.h"
#include "web/http/site_files.h"
#include "web/http/static_files.h"
#include "web/routes/organiser_routes.h"
#include "web/routes/public_routes.h"
#include "web/routes/steward_routes.h"

namespace quelbix::server {

std::span<const ApiRoute> api_routes() {
    static constexpr ApiRoute routes[] = {
        {"GET", "/api/v1/openapi.json"},
        {"GET", "/api/v1/events"},
        {"GET", "/api/v1/events/{id}/leaderboard"},
        {"POST", "/api/v1/events/{id}/submissions"},
        {"GET", "/api/v1/seasons/{id}/standings"},
    };
    return routes;
}

namespace {

// GET /api/v1/openapi.json: the API's description, compiled in, so that it
// is always the one of the running server.
void mount_api_description(Router& router) {
    const EmbeddedFile& file = document_files().front();
    // The tag is the first 32 characters of the embedded file's sha256 text in double quotes, as
    // an ETag needs, so it follows the document's content.
    const std::string tag = "\"" + std::string(file.sha256.substr(0, 32)) + "\"";
    router.add(
        "GET", R"(/api/v1/openapi\.json)",
        [&file, tag](const Request& req, Response& res) {
            res.set_header("Cache-Control", "no-cache");
            res.set_header("ETag", tag);
            // A matching If-None-Match gets 304 with no body; no-cache above makes clients ask
            // again each time.
            if (req.has_header("If-None-Match") && none_match_holds(req.get_header_value("If-None-Match"), tag)) {
                res.status = 304;
            } else {
                res.status = 200;
                res.set_content(file.bytes.data(), file.bytes.size(), "application/json");
            }
        },
        {}, Runs::at_once);
}

}  // namespace

std::vector<RouteEntry> mount_routes(HttpServer& http, LeagueService& league, const SiteSettings& site) {
    Router router(http);
    // mount_site reports whether the analyser's site was mounted, and that flag decides whether
    // the upload page loads the analyser.
    const bool analyser = mount_site(router, site.analyse_site);
    mount_public_routes(router, league, analyser);
    mount_static_files(router);
    mount_api_description(router);
    mount_organiser_routes(router, league, site.public_url);
    mount_steward_routes(router, league);
    mount_standings_routes(router, league, site.embed);
    answer_failures(http, public_path(site.public_url));
    return router.routes();
}

}  // namespace quelbix::server
