/*
 * Builds one JSON line per request: time, client, method, path, status, milliseconds, bytes and an
 * error when there is one. Every text goes through append_json_text, which escapes quotes,
 * backslashes and control characters, replaces each byte that does not start valid UTF-8 with
 * U+FFFD, and escapes code points that break or reorder a displayed line, so each entry stays one
 * line whatever the client sent.
 */
#include "web/http/request_log.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace quelbix::server {
namespace {

void append_escape(std::string& out, uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
    out += text;
}

// The code point of the UTF-8 sequence at `text[i]` and its length; length
// 0 when the bytes there are not UTF-8 (overlong forms and surrogates
// included).
std::pair<uint32_t, std::size_t> decoded(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t code = 0, least = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms and 0xF5 and up would
    // exceed U+10FFFF, so they fail here; `least` catches the other overlong forms after decoding,
    // e.g. E0 80 80 decodes to 0, below 0x800.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (i + length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return {0, 0};
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, length};
}

bool escaped_code_point(uint32_t code) {
    // C1 controls, the line and paragraph separators, and the bidirectional marks, embeddings,
    // overrides and isolates; all lie at or below U+FFFF, so the four hex digits of append_escape
    // hold them.
    return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F || code == 0x061C;
}

}  // namespace

void append_json_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                append_escape(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const auto [code, length] = decoded(text, i);
        if (length == 0) {
            out += "\\ufffd";
            // Only the first byte is replaced and skipped, so the next is tried as a fresh start:
            // a truncated "E2 82" at the end gives two U+FFFD.
            ++i;
        } else if (escaped_code_point(code)) {
            append_escape(out, code);
            i += length;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
}

std::string request_log_line(const RequestLogEntry& e, std::chrono::system_clock::time_point at) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // Milliseconds are split into whole seconds for gmtime_r and a remainder for the fraction;
    // 1500 ms gives second 1 and ".500".
    const std::time_t seconds = static_cast<std::time_t>(since_epoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char time[64];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(since_epoch % 1000));
    std::string line;
    line.reserve(160 + e.path.size());
    line += "{\"time\":\"";
    line += time;
    line += "\",\"client\":\"";
    append_json_text(line, e.client);
    line += "\",\"method\":\"";
    append_json_text(line, e.method);
    line += "\",\"path\":\"";
    append_json_text(line, e.path);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\",\"status\":%d,\"ms\":%.1f,\"bytes\":%zu", e.status, e.ms, e.bytes);
    line += numbers;
    if (!e.error.empty()) {
        line += ",\"error\":\"";
        append_json_text(line, e.error);
        line += '"';
    }
    line += "}\n";
    return line;
}

}  // namespace quelbix::server
