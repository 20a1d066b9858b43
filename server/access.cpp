/*
 * Checks each organising request for a logged-in session and, for a form that changes something,
 * its CSRF token; it also parses cookies and numbers and builds form fields and audit records. The
 * order is fixed: checked runs logged_in first, so a request without a session is redirected
 * before any token is looked at, and the role check comes before the token check.
 */
#include "access.h"

#include "html.h"
#include "secrets.h"

namespace quelbix::server {

std::string cookie(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        // Parts are split at ';' and only their leading blanks dropped, so "a=1; qbx_session=xyz"
        // gives "xyz" for qbx_session; the first matching part wins.
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
        pos = end + 1;
    }
    return {};
}

std::optional<int64_t> whole_number(const std::string& text) {
    // At most 18 characters means at most 18 digits, which stays below the int64_t limit, so the
    // loop cannot overflow; a lone "-" and a '+' sign are refused.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t n = 0;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -n : n;
}

std::string hidden_csrf(const Session& session) {
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + html_escaped(session.csrf) + "\" />";
}

AuditRecord audit_by(const Session& session, const std::string& action, const std::string& subject) {
    AuditRecord record;
    // Only who, when, what and on what are filled in here.
    record.at = utc_now();
    record.actor = session.organiser;
    record.role = session.role;
    record.action = action;
    record.subject = subject;
    return record;
}

std::optional<Session> Access::logged_in(const httplib::Request& req, httplib::Response& res, Role needed) {
    const std::string id = cookie(req, session_cookie);
    // No cookie means no database lookup at all; the session is found by the hash of the cookie's
    // value, never by the value itself.
    std::optional<Session> session = id.empty() ? std::nullopt : db_.session(token_hash(id));
    if (!session) {
        redirect(res, "/login");
        return std::nullopt;
    }
    // A steward-level request accepts any session; an organiser-level one accepts only the exact
    // role text "organiser".
    if (needed == Role::organiser && session->role != "organiser") {
        html_answer(res, 403, "Refused",
                    "<p class=\"failed\">Only an organiser may do this; you are logged in as a steward.</p>\n"
                    "<p><a href=\"/organise\">Back</a></p>\n");
        return std::nullopt;
    }
    return session;
}

std::optional<Session> Access::checked(const httplib::Request& req, httplib::Response& res, Role needed) {
    std::optional<Session> session = logged_in(req, res, needed);
    if (!session) return std::nullopt;
    // A form that sends files carries the token as one of its parts.
    const std::string sent = req.has_file("csrf") ? req.get_file_value("csrf").content : req.get_param_value("csrf");
    // A missing token arrives as empty text and fails this comparison like a wrong one, answering
    // 403.
    if (!tokens_equal(sent, session->csrf)) {
        html_answer(res, 403, "Refused", "<p class=\"failed\">This form is out of date or not from this site; reload "
                                         "the page and send it again.</p>\n");
        return std::nullopt;
    }
    return session;
}

}  // namespace quelbix::server
