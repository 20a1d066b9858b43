/*
 * Implements the lookups and setters of the request and answer types. Header maps order names by
 * their ASCII-lowercased bytes, so find and equal_range match any letter case, and each getter
 * returns the first value under its key or an empty string. Response headers are refused whole
 * when they hold a line break, and set_content replaces the Content-Type rather than adding one.
 */
#include "web/http/message.h"

#include <algorithm>

namespace quelbix::server {
namespace {

// Only A to Z are folded; bytes of 0x80 and up compare unchanged, so non-ASCII letters that differ
// in case stay distinct.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::string Request::get_header_value(std::string_view name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> Request::header_values(std::string_view name) const {
    std::vector<std::string> values;
    const auto [first, last] = headers.equal_range(name);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
}

std::string Request::get_param_value(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// The empty part is static, so the returned reference stays valid after the request is gone; an
// absent name yields empty name, filename and content.
const FormPart& Request::get_file_value(const std::string& name) const {
    static const FormPart none;
    const auto it = files.find(name);
    return it == files.end() ? none : it->second;
}

void Response::set_header(std::string_view name, std::string_view value) {
    // The header is dropped whole rather than cut at the break, and the caller gets no sign that
    // it was refused.
    if (has_line_break(name) || has_line_break(value)) return;
    headers.emplace(std::string(name), std::string(value));
}

std::string Response::get_header_value(std::string_view name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void Response::set_content(std::string content, std::string_view content_type) {
    body = std::move(content);
    // Headers is a multimap, so without this erase a second set_content would leave two
    // Content-Type values; the erase removes every one, in any letter case.
    headers.erase(std::string("Content-Type"));
    set_header("Content-Type", content_type);
}

void Response::set_content(const char* data, std::size_t size, std::string_view content_type) {
    set_content(std::string(data, size), content_type);
}

}  // namespace quelbix::server
