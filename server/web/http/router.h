// Where the routes are registered: each with its method, its path pattern
// (kept, so that the tests can go through every route the server has) and
// what its body may hold. The server looks a request's route up as soon as
// its head is read, so that a body is bounded by its route's limit while it
// is read.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "web/http/message.h"

namespace quelbix::server {

class HttpServer;

using Handler = std::function<void(const Request&, Response&)>;

// What a route's body may hold: at most `bytes`, as the 413 that refuses
// more says ("at most 64 KiB for a form").
struct BodyLimit {
    std::size_t bytes = 64u << 10;
    std::string what = "a form";
};
// The forms that carry a rules file: the rules (1 MiB at most) sent as a
// urlencoded field may take three bytes for each of theirs.
BodyLimit rules_form_limit();

struct RouteEntry {
    std::string method;   // "GET", "POST"
    std::string pattern;  // a regular expression the whole path must match: "/events/(\d+)"
};

// Where a route's handler runs: on the server's pool of handler threads,
// where it may wait (on the database, a file's judging, a commit); or, one
// answered from memory alone, at once on the thread that read the request,
// saving two hand-overs between threads (static files). Nothing that may
// touch the database runs at once: while the database is slow or out of
// reach it would hold up the threads that serve every connection.
enum class Runs { in_pool, at_once };

struct Route {
    RouteEntry entry;
    std::regex regex;
    std::string literal;  // the pattern's beginning without special characters: a quick first test
    Handler handler;
    BodyLimit limit;
    Runs runs = Runs::in_pool;
};

// The routes in the order registered; the first that matches answers.
class RouteTable {
public:
    void add(const std::string& method, const std::string& pattern, Handler handler, BodyLimit limit,
             Runs runs = Runs::in_pool);
    // The route of `method` (HEAD finds GET's) whose pattern matches the
    // whole `path`, with what its groups caught; none when there is none.
    const Route* find(std::string_view method, const std::string& path, std::smatch* matches = nullptr) const;
    const std::vector<RouteEntry>& entries() const { return entries_; }

private:
    std::vector<Route> routes_;
    std::vector<RouteEntry> entries_;
};

class Router {
public:
    explicit Router(HttpServer& http);

    template <typename Routes, typename Method>
    void get(const std::string& pattern, const std::shared_ptr<Routes>& routes, Method method,
             Runs runs = Runs::in_pool) {
        add("GET", pattern, bound(routes, method), {}, runs);
    }
    template <typename Routes, typename Method>
    void post(const std::string& pattern, const std::shared_ptr<Routes>& routes, Method method, BodyLimit limit = {}) {
        add("POST", pattern, bound(routes, method), std::move(limit));
    }
    void add(const std::string& method, const std::string& pattern, Handler handler, BodyLimit limit = {},
             Runs runs = Runs::in_pool);

    const std::vector<RouteEntry>& routes() const;

private:
    // A handler that calls `method` of the routes, keeping them alive as
    // long as the server holds it.
    template <typename Routes, typename Method>
    static Handler bound(const std::shared_ptr<Routes>& routes, Method method) {
        return [routes, method](const Request& req, Response& res) { ((*routes).*method)(req, res); };
    }

    RouteTable& table_;
};

}  // namespace quelbix::server
