// Where the league is reached from outside (--public-url): the scheme, host
// and path people open, which may differ from where the server listens when
// a web server in front of it takes the requests. With https the session
// cookie is sent only over TLS; links shown to be passed on (upload links)
// are whole addresses; and the pages' own links lie under the public
// URL's path, for a league served at https://example.org/league/.
#pragma once

#include <string>
#include <string_view>

#include "web/http/message.h"

namespace quelbix::server {

// Why `url` is not a public URL (http:// or https://, a host, a port in
// digits where given, a path of plain characters; no query, no fragment, no
// login), or an empty text.
std::string public_url_error(std::string_view url);

// The URL without a slash at its end: "https://example.org/league".
std::string public_url_of(std::string_view url);

// The path of a public URL, without a slash at its end: "/league" for
// "https://example.org/league", "" for "https://example.org".
std::string public_path(std::string_view url);

// Whether the public URL is reached over TLS.
bool is_https(std::string_view url);

// The whole address of `path` (a path of this site, "/upload?token=…"):
// under the public URL when there is one, else under the host the request
// was sent to (over plain HTTP, as the server itself speaks).
std::string public_address(std::string_view url, const Request& req, const std::string& path);

// Puts the site's links under `path` (the public URL's path): in an HTML
// answer every link that starts at the site's root (href="/…",
// action="/…", src="/…"), and a redirect's Location. Nothing when `path`
// is empty.
void under_path(Response& res, std::string_view path);

}  // namespace quelbix::server
