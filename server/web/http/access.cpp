#include "web/http/access.h"

#include "league/secrets.h"
#include "web/http/answers.h"
#include "web/http/request.h"

namespace quelbix::server {

std::optional<Session> Access::logged_in(const Request& req, Response& res, Role needed) {
    std::optional<Session> session = league_.session(cookie(req, session_cookie));
    if (!session) {
        redirect(res, "/login");
        return std::nullopt;
    }
    if (needed == Role::organiser && session->role != Role::organiser) {
        message_answer(
            res, 403, "Refused",
            {"Only an organiser may do this; you are logged in as a steward.", true, "", "/organise", "Back"});
        return std::nullopt;
    }
    return session;
}

std::optional<Session> Access::checked(const Request& req, Response& res, Role needed) {
    std::optional<Session> session = logged_in(req, res, needed);
    if (!session) return std::nullopt;
    // The token comes in the form's body (a field, or a part of a form that
    // sends files) or in a header a script sets; never in the query, which
    // a link on another site can write.
    const std::string header = req.get_header_value("X-CSRF-Token");
    if (!tokens_equal(header.empty() ? form_field(req, "csrf") : header, session->csrf)) {
        message_answer(res, 403, "Refused",
                       {"This form is out of date or not from this site; reload the page and send it again.", true});
        return std::nullopt;
    }
    return session;
}

}  // namespace quelbix::server
