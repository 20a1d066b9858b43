// A request as the routes read it and the answer they write: the server's
// own types, so that no handler names the HTTP library beneath them
// (web/http/http_server.cpp). The request is complete when a handler sees
// it: its head and body were read within their bounds, the query and a
// form's fields are decoded and the parts of a multipart form split out.
#pragma once

#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelbix::server {

// Header names compare without regard to ASCII letter case.
struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string>;

// One part of a multipart/form-data body: a file (with its file name) or a
// plain field.
struct FormPart {
    std::string name, filename, content_type;
    std::string content;
};
using FormParts = std::multimap<std::string, FormPart>;

class Request {
public:
    std::string method;  // "GET", "POST"; a HEAD request is answered as its GET
    std::string target;  // as sent: path and query, still encoded
    std::string path;    // decoded, without the query
    Headers headers;
    std::string body;
    // The query's parameters, then those of a form sent as
    // application/x-www-form-urlencoded, in that order.
    Params params;
    // Only the form's: the urlencoded body's fields or a multipart form's
    // fields that are not files. Never the query.
    Params form;
    // Every part of a multipart form, by its name.
    FormParts files;
    // What the route's pattern caught (over `path`).
    std::smatch matches;
    std::string remote_addr;  // the peer of the connection
    // The client as the server sees it: the peer, or what a trusted proxy
    // says it forwarded for (see client_address in web/http/request.h).
    std::string client;

    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    // The first value of the header, or empty.
    std::string get_header_value(std::string_view name) const;
    // Every value of the header, in the order sent.
    std::vector<std::string> header_values(std::string_view name) const;

    bool has_param(const std::string& name) const { return params.find(name) != params.end(); }
    // The first value of the parameter, or empty.
    std::string get_param_value(const std::string& name) const;

    bool has_file(const std::string& name) const { return files.find(name) != files.end(); }
    // The first part named `name`; an empty part when there is none.
    const FormPart& get_file_value(const std::string& name) const;
};

class Response {
public:
    int status = -1;  // -1: not set; 200 when a handler sets none
    Headers headers;
    std::string body;
    // Why the server itself refused the request (a limit it hit), for the
    // answer and the log.
    std::string problem;

    // Adds a header; a name or value holding CR or LF is not added.
    void set_header(std::string_view name, std::string_view value);
    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    std::string get_header_value(std::string_view name) const;
    void set_content(std::string content, std::string_view content_type);
    void set_content(const char* data, std::size_t size, std::string_view content_type);
};

}  // namespace quelbix::server
