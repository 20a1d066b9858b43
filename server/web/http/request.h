// What the routes read of a request: path numbers, cookies, the bearer
// token, a form's fields, entity tags and who sent it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/http/message.h"

namespace quelbix::server {

// A whole decimal number, nothing around it.
std::optional<int64_t> whole_number(const std::string& text);

// The number the route's pattern caught in its group `group` ("(\d+)").
std::optional<int64_t> path_number(const Request& req, int group = 1);

// The value of the cookie `name` in the request, or empty.
std::string cookie(const Request& req, const std::string& name);

// The token of an "Authorization: Bearer TOKEN" header (the scheme in any
// letter case, RFC 7235), or empty.
std::string bearer_token(const Request& req);

// A form field sent as a parameter (of the query or the form), or as a part
// of a multipart form.
std::string form_value(const Request& req, const std::string& name);

// A field of the form the body carries (urlencoded, or a multipart form's
// part): never the query, which a link can set.
std::string form_field(const Request& req, const std::string& name);

// Whether an If-None-Match header's list of entity tags ("a", W/"b", or *)
// holds `tag`, compared weakly as RFC 7232 says for If-None-Match.
bool none_match_holds(std::string_view if_none_match, std::string_view tag);

// The address of the client that sent the request: the connection's peer,
// or, when the peer is the trusted proxy (--trusted-proxy), the address
// that proxy put last in X-Forwarded-For. What the request log records and
// what the limits per client (the login limits) count by.
std::string client_address(const Request& req);

// How the server finds that address: the last valid address of the
// X-Forwarded-For values when `peer` is `trusted_proxy`; `peer` otherwise.
std::string forwarded_client(const std::string& peer, const std::vector<std::string>& forwarded_for,
                             const std::string& trusted_proxy);

// Whether two texts name the same IP address (IPv4, IPv6, and IPv4 mapped
// into IPv6 alike).
bool same_address(std::string_view a, std::string_view b);
// Whether `text` is an IP address.
bool is_address(std::string_view text);

}  // namespace quelbix::server
