#include "web/http/access.h"

#include "league/secrets.h"
#include "web/http/answers.h"
#include "web/http/request.h"

namespace quelbix::server {

std::optional<Session> Access::logged_in(const httplib::Request& req, httplib::Response& res, Role needed) {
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

std::optional<Session> Access::checked(const httplib::Request& req, httplib::Response& res, Role needed) {
    std::optional<Session> session = logged_in(req, res, needed);
    if (!session) return std::nullopt;
    // A form that sends files carries the token as one of its parts.
    if (!tokens_equal(form_value(req, "csrf"), session->csrf)) {
        message_answer(res, 403, "Refused",
                       {"This form is out of date or not from this site; reload the page and send it again.", true});
        return std::nullopt;
    }
    return session;
}

}  // namespace quelbix::server
