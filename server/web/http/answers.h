// How the routes answer: a whole HTML page, a JSON document, a JSON error
// or a redirect after a form; and the handler wrapper that writes each
// request's log line.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <httplib.h>

#include "output/json_values.h"
#include "web/pages/html.h"
#include "web/pages/public_pages.h"

namespace quelbix::server {

// The page titled `title` with `body`.
void html_answer(httplib::Response& res, int status, std::string_view title, const SafeHtml& body);
// A short page that says `message` (html_answer of message_html).
void message_answer(httplib::Response& res, int status, std::string_view title, const Message& message);
void json_answer(httplib::Response& res, int status, const Json& body);
// {"error": message}
void error_answer(httplib::Response& res, int status, const std::string& message);
// 303 to `to`, a path of this site.
void redirect(httplib::Response& res, const std::string& to);

// A handler that calls `method` of the routes and writes the request's log
// line when it is done (method, path, status, milliseconds; never a query,
// so never a token); it keeps the routes alive as long as the server holds
// it.
template <typename Routes, typename Method>
httplib::Server::Handler logged(const std::shared_ptr<Routes>& routes, Method method) {
    return [routes, method](const httplib::Request& req, httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        ((*routes).*method)(req, res);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "%s %s %d %.1f ms\n", req.method.c_str(), req.path.c_str(), res.status, ms);
    };
}

}  // namespace quelbix::server
