/*
 * Keeps the server's routes in the order they are registered. Each route holds its pattern,
 * compiled once, and the literal beginning of that pattern, so a lookup can reject a route with a
 * plain prefix test before running its regular expression. Router adds routes straight into the
 * table that the HttpServer holds.
 */
#include "web/http/router.h"

#include <stdexcept>

#include "league/league_service.h"
#include "web/http/http_server.h"

namespace quelbix::server {
namespace {

// The pattern's first characters that match only themselves: a path that
// does not begin with them needs no regular expression.
std::string literal_beginning(const std::string& pattern) {
    std::string literal;
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size() &&
            std::string_view("./-").find(pattern[i + 1]) != std::string_view::npos) {
            // An escaped dot, slash or dash is a literal character, so "/static/leaderboard\.js"
            // yields the whole "/static/leaderboard.js".
            literal += pattern[++i];
            continue;
        }
        // Any other special character ends the literal part: "/events/(\d+)" stops at "(" and
        // yields "/events/".
        if (std::string_view("\\.[](){}*+?|^$").find(c) != std::string_view::npos) break;
        literal += c;
    }
    // A quantifier may leave out the character before it.
    if (i < pattern.size() && std::string_view("*?{").find(pattern[i]) != std::string_view::npos && !literal.empty())
        literal.pop_back();
    return literal;
}

}  // namespace

BodyLimit rules_form_limit() {
    // Each byte of the rules may become a three-byte %XX escape in a urlencoded form; the extra 64
    // KiB leaves room for the form's other fields.
    return {3 * LeagueService::max_sent_rules_size + (64u << 10), "a form with rules (the rules at most 1 MiB)"};
}

void RouteTable::add(const std::string& method, const std::string& pattern, Handler handler, BodyLimit limit,
                     Runs runs) {
    if (method != "GET" && method != "POST") throw std::logic_error("no route of the method " + method);
    // The regex is compiled here, once per route, so a malformed pattern throws std::regex_error
    // when the route is registered rather than on a request.
    routes_.push_back({{method, pattern},
                       std::regex(pattern),
                       literal_beginning(pattern),
                       std::move(handler),
                       std::move(limit),
                       runs});
    entries_.push_back({method, pattern});
}

const Route* RouteTable::find(std::string_view method, const std::string& path, std::smatch* matches) const {
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (const Route& route : routes_) {
        // The prefix test turns most routes away cheaply. A path shorter than the literal also
        // fails it, because compare then sees fewer characters.
        if (route.entry.method != wanted || path.compare(0, route.literal.size(), route.literal) != 0) continue;
        if (matches ? std::regex_match(path, *matches, route.regex) : std::regex_match(path, route.regex))
            return &route;
    }
    return nullptr;
}

Router::Router(HttpServer& http) : table_(http.routes()) {}

void Router::add(const std::string& method, const std::string& pattern, Handler handler, BodyLimit limit, Runs runs) {
    table_.add(method, pattern, std::move(handler), std::move(limit), runs);
}

const std::vector<RouteEntry>& Router::routes() const { return table_.entries(); }

}  // namespace quelbix::server
