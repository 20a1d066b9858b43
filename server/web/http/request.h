// What the routes read of a request: path numbers, cookies, the bearer
// token, the client's address and form fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

namespace quelbix::server {

// A whole decimal number, nothing around it.
std::optional<int64_t> whole_number(const std::string& text);

// The number the route's pattern caught in its group `group` ("(\d+)").
std::optional<int64_t> path_number(const httplib::Request& req, int group = 1);

// The value of the cookie `name` in the request, or empty.
std::string cookie(const httplib::Request& req, const std::string& name);

// The bearer token of the request, or empty.
std::string bearer_token(const httplib::Request& req);

// The address of the client that sent the request, as the login limits
// count it.
std::string client_address(const httplib::Request& req);

// A form field sent as a parameter, or as a part of a multipart form.
std::string form_value(const httplib::Request& req, const std::string& name);

}  // namespace quelbix::server
