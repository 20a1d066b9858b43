/*
 * Fills in a Response for the routes: whole HTML pages, message pages, compact JSON, JSON errors
 * and 303 redirects with a Location header.
 */
#include "web/http/answers.h"

namespace quelbix::server {

void html_answer(Response& res, int status, std::string_view title, const SafeHtml& body) {
    res.status = status;
    res.set_content(html_page(title, body).str(), "text/html; charset=utf-8");
}

void message_answer(Response& res, int status, std::string_view title, const Message& message) {
    html_answer(res, status, title, message_html(message));
}

void json_answer(Response& res, int status, const Json& body) {
    res.status = status;
    // Indent -1 writes one line; invalid UTF-8 is replaced instead of throwing, so an odd string
    // cannot make the answer fail.
    res.set_content(body.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n", "application/json");
}

void error_answer(Response& res, int status, const std::string& message) {
    json_answer(res, status, Json{{"error", message}});
}

void redirect(Response& res, const std::string& to) {
    res.status = 303;
    res.set_header("Location", to);
}

}  // namespace quelbix::server
