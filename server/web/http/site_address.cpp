/*
 * Checks a configured public URL against one pattern whose groups are the scheme, host, port and
 * path, and takes from it the address prefix and the path that the other functions use.
 * public_address builds whole links from the public URL, or else from a plain Host header.
 * under_path moves a response's root-relative links and its redirect below the public path.
 */
#include "web/http/site_address.h"

#include <regex>

namespace quelbix::server {
namespace {

// scheme, host (a name, an IPv4 address or an IPv6 one in brackets), an
// optional port, an optional path.
const std::regex& url_pattern() {
    // Group 3 is the port, at most five digits, so std::stoi cannot overflow; group 4 is the path.
    static const std::regex pattern(
        R"(^(https?)://([A-Za-z0-9](?:[A-Za-z0-9.-]{0,252}[A-Za-z0-9])?|\[[0-9A-Fa-f:.]{2,45}\])(?::([0-9]{1,5}))?(/[A-Za-z0-9._~/-]*)?$)");
    return pattern;
}

std::string without_end_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The host a request names, when it is a plain host[:port].
bool plain_host(const std::string& host) {
    // An empty or odd Host fails this match, and public_address then falls back to 127.0.0.1.
    static const std::regex pattern(R"(^([A-Za-z0-9.-]{1,253}|\[[0-9A-Fa-f:.]{2,45}\])(:[0-9]{1,5})?$)");
    return std::regex_match(host, pattern);
}

void rewrite(std::string& html, std::string_view attribute, std::string_view path) {
    const std::string from = std::string(attribute) + "=\"/";
    const std::string to = std::string(attribute) + "=\"" + std::string(path) + "/";
    // The search resumes after the inserted text, because that text itself begins with
    // `attribute="/`; resuming at `at` would find it again and loop forever.
    for (std::size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size()))
        html.replace(at, from.size(), to);
}

}  // namespace

std::string public_url_error(std::string_view url) {
    std::smatch m;
    const std::string text(url);
    if (!std::regex_match(text, m, url_pattern()))
        return "give the address people open, like https://league.example.org or https://example.org/league";
    if (m[3].matched) {
        const int port = std::stoi(m[3].str());
        if (port < 1 || port > 65535) return "the port is 1 to 65535";
    }
    // "/league//x" and "/league/./x" are refused; the "/." test also refuses any segment that
    // begins with a dot.
    if (m[4].matched && (m[4].str().find("//") != std::string::npos || m[4].str().find("/.") != std::string::npos))
        return "the path has no empty or dot segments";
    return {};
}

std::string public_url_of(std::string_view url) { return without_end_slashes(std::string(url)); }

std::string public_path(std::string_view url) {
    std::smatch m;
    const std::string text(url);
    if (!std::regex_match(text, m, url_pattern()) || !m[4].matched) return {};
    return without_end_slashes(m[4].str());
}

bool is_https(std::string_view url) { return url.rfind("https://", 0) == 0; }

std::string public_address(std::string_view url, const Request& req, const std::string& path) {
    if (!url.empty()) return public_url_of(url) + path;
    const std::string host = req.get_header_value("Host");
    return "http://" + (plain_host(host) ? host : std::string("127.0.0.1")) + path;
}

void under_path(Response& res, std::string_view path) {
    if (path.empty()) return;
    if (res.has_header("Location")) {
        const std::string location = res.get_header_value("Location");
        // Only a root-relative Location moves: "/events/1" under "/league" becomes
        // "/league/events/1", while "//host/…" names another host and is left alone.
        if (location.rfind("/", 0) == 0 && location.rfind("//", 0) != 0) {
            res.headers.erase("Location");
            res.set_header("Location", std::string(path) + location);
        }
    }
    if (res.get_header_value("Content-Type").rfind("text/html", 0) != 0) return;
    // Every text a page shows is escaped, so `="/` is the page's own markup.
    for (const std::string_view attribute : {"href", "action", "src"}) rewrite(res.body, attribute, path);
}

}  // namespace quelbix::server
