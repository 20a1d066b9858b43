// Who may do what on the league's organising pages. A login starts a
// session kept in a cookie (its value stored only as a hash); every form
// that changes something carries the session's CSRF token. Organisers may
// do everything; stewards give and withdraw decisions and declare results
// final; everyone else only reads.
#pragma once

#include <optional>

#include "web/http/message.h"

#include "db/records.h"
#include "league/league_service.h"

namespace quelbix::server {

constexpr const char* session_cookie = "qbx_session";

class Access {
public:
    explicit Access(LeagueService& league) : league_(league) {}

    // The session of a request that reads, or a redirect to the login page;
    // 403 when the person's role is below `needed`.
    std::optional<Session> logged_in(const Request& req, Response& res, Role needed = Role::steward);
    // The same for a request that changes something: it must carry the
    // session's CSRF token in its form's body (or an X-CSRF-Token header).
    std::optional<Session> checked(const Request& req, Response& res, Role needed = Role::organiser);

private:
    LeagueService& league_;
};

}  // namespace quelbix::server
