// How the routes answer: a whole HTML page, a JSON document, a JSON error
// or a redirect after a form.
#pragma once

#include <string>

#include "web/http/message.h"

#include "output/json_values.h"
#include "web/pages/html.h"
#include "web/pages/public_pages.h"

namespace quelbix::server {

// The page titled `title` with `body`.
void html_answer(Response& res, int status, std::string_view title, const SafeHtml& body);
// A short page that says `message` (html_answer of message_html).
void message_answer(Response& res, int status, std::string_view title, const Message& message);
void json_answer(Response& res, int status, const Json& body);
// {"error": message}
void error_answer(Response& res, int status, const std::string& message);
// 303 to `to`, a path of this site.
void redirect(Response& res, const std::string& to);

}  // namespace quelbix::server
