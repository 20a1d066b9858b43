// The stewards' pages: decisions on an event's files, final results and
// their re-opening, a season's standings settings and points deductions,
// and the audit trail (as a page and as JSON). Stewards and organisers
// only; every change carries the session's CSRF token.
#pragma once

#include <string>
#include <vector>

#include <httplib.h>

#include "league_service.h"

namespace quelbix::server {

// The event page's part for stewards: whether its results are final (and
// the button that changes it), its decisions with their withdrawal, and the
// form for a new one.
std::string event_stewarding_html(LeagueDb& db, const Event& event, const std::vector<Submission>& submissions,
                                  const Session& session);

void mount_steward_routes(httplib::Server& http, LeagueService& league);

}  // namespace quelbix::server
