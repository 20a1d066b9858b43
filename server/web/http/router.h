// Where the routes are registered: each with its method and path pattern
// (kept, so that the tests can go through every route the server has), its
// handler wrapped to write the request's log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "web/http/answers.h"

namespace quelbix::server {

struct RouteEntry {
    std::string method;   // "GET", "POST"
    std::string pattern;  // as cpp-httplib matches it: "/events/(\d+)"
};

class Router {
public:
    explicit Router(httplib::Server& http) : http_(http) {}

    template <typename Routes, typename Method>
    void get(const std::string& pattern, const std::shared_ptr<Routes>& routes, Method method) {
        add("GET", pattern, logged(routes, method));
    }
    template <typename Routes, typename Method>
    void post(const std::string& pattern, const std::shared_ptr<Routes>& routes, Method method) {
        add("POST", pattern, logged(routes, method));
    }
    void add(const std::string& method, const std::string& pattern, httplib::Server::Handler handler);

    const std::vector<RouteEntry>& routes() const { return routes_; }

private:
    httplib::Server& http_;
    std::vector<RouteEntry> routes_;
};

}  // namespace quelbix::server
