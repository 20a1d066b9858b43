// The request log: one JSON object a line on standard error for every
// request the server answers (or gives up on), so that nothing a client
// sends can start a line of its own or pass for another field. Every text
// is escaped as JSON escapes it, and further the control characters
// U+0080 to U+009F, the line and paragraph separators and the characters
// that turn a line's direction; a byte that is not UTF-8 becomes U+FFFD. A
// query is never logged (upload links carry their token in it).
//
//   {"time":"2026-12-13T18:00:00.123Z","client":"192.0.2.7","method":"GET","path":"/events/1","status":200,"ms":1.4,"bytes":5120}
//
// A failure adds "error": what went wrong, for the operator.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quelbix::server {

struct RequestLogEntry {
    std::string_view client, method, path;
    int status = 0;
    double ms = 0;
    std::size_t bytes = 0;   // of the answer's body
    std::string_view error;  // empty when none
};

// The entry's line, ending in a line feed.
std::string request_log_line(const RequestLogEntry& entry, std::chrono::system_clock::time_point at);

// Appends `text` to `out` as the inside of a JSON string, escaped as above.
void append_json_text(std::string& out, std::string_view text);

}  // namespace quelbix::server
