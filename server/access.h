// Who may do what on the league's organising pages. A login starts a
// session kept in a cookie (stored only as a hash); every form that changes
// something carries the session's CSRF token. Organisers may do
// everything; stewards give and withdraw decisions and declare results
// final; everyone else only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

#include "answers.h"
#include "league_db.h"

namespace quelbix::server {

constexpr const char* session_cookie = "qbx_session";

enum class Role { steward, organiser };


// The value of the cookie `name` in the request, or empty.
std::string cookie(const httplib::Request& req, const std::string& name);

// A whole decimal number, nothing around it.
std::optional<int64_t> whole_number(const std::string& text);

// The hidden form field with the session's CSRF token.
std::string hidden_csrf(const Session& session);

// The record of a change the session's person makes now.
AuditRecord audit_by(const Session& session, const std::string& action, const std::string& subject);

class Access {
public:
    explicit Access(LeagueDb& db) : db_(db) {}

    // The session of a request that reads, or a redirect to the login page;
    // 403 when the person's role is below `needed`.
    std::optional<Session> logged_in(const httplib::Request& req, httplib::Response& res,
                                     Role needed = Role::steward);
    // The same for a request that changes something: it must carry the
    // session's CSRF token.
    std::optional<Session> checked(const httplib::Request& req, httplib::Response& res,
                                   Role needed = Role::organiser);

private:
    LeagueDb& db_;
};

}  // namespace quelbix::server
