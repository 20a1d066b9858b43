// The stewards' pages: decisions on an event's files, final results and
// their re-opening, a season's standings settings and points deductions,
// and the audit trail (as a page and as JSON). Stewards and organisers
// only; every change carries the session's CSRF token.
#pragma once

#include "league/league_service.h"
#include "web/http/router.h"

namespace quelbix::server {

void mount_steward_routes(Router& router, LeagueService& league);

}  // namespace quelbix::server
