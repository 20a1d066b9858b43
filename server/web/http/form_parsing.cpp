/*
 * Decodes percent escapes and splits urlencoded text and multipart/form-data bodies into fields.
 * url_decoded serves both the request path and parse_urlencoded. multipart_boundary takes the
 * boundary from a Content-Type, and parse_multipart then walks the body from delimiter to
 * delimiter, reading each part's Content-Disposition and Content-Type through parameter. The small
 * helpers compare ASCII letters without regard to case and trim only blanks and tabs.
 */
#include "web/http/form_parsing.h"

#include <cctype>

namespace quelbix::server {
namespace {

// Returns -1 for anything but a hex digit, which url_decoded takes as a sign to leave the % as it
// stands.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Letters are lowered as unsigned char, so bytes above 127 do not reach std::tolower as negative
// values; texts of different lengths never match.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The parameters of a header value after its first word:
// `form-data; name="file"; filename="lap.hlf"`. A quoted value may hold
// ';' and escape a character with '\'.
std::optional<std::string> parameter(std::string_view value, std::string_view wanted) {
    // Whatever comes before the first ';' (the type, such as form-data) is skipped; each turn of
    // the loop reads one name=value pair.
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos && pos < value.size()) {
        ++pos;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
        const std::size_t equals = value.find('=', pos);
        // A parameter with no '=' ends the search with nothing, even if the wanted one would have
        // come after it.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view name = trimmed(value.substr(pos, equals - pos));
        std::size_t at = equals + 1;
        std::string text;
        if (at < value.size() && value[at] == '"') {
            ++at;
            while (at < value.size() && value[at] != '"') {
                // A backslash keeps the next character as it is, so \" does not end the value; a
                // backslash that is the very last byte is kept itself.
                if (value[at] == '\\' && at + 1 < value.size()) ++at;
                text += value[at++];
            }
            // When the closing quote is missing, the value runs to the end of the text.
            if (at < value.size()) ++at;  // the closing quote
            // Every pair is read through, even unwanted ones, so that a ';' inside an earlier
            // quoted value is not taken as a separator.
            pos = value.find(';', at);
        } else {
            const std::size_t end = value.find(';', at);
            text = std::string(
                trimmed(value.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
            pos = end;
        }
        // The first parameter whose name matches, ignoring case, wins; later ones with the same
        // name are not looked at.
        if (same_letters(name, wanted)) return text;
    }
    return std::nullopt;
}

}  // namespace

std::string url_decoded(std::string_view text, bool plus_is_blank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Two characters must follow the %: in "a%2" the % is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // A decoded %2B stays '+', because the continue skips the turn of + into a blank
                // below.
                i += 2;
                continue;
            }
        }
        out += plus_is_blank && c == '+' ? ' ' : c;
    }
    return out;
}

bool parse_urlencoded(std::string_view text, Params& out, std::size_t max_fields) {
    std::size_t count = 0;
    std::size_t pos = 0;
    // Runs while pos <= size, so the text after the last '&' is read too; pos ends at size + 1.
    while (pos <= text.size()) {
        std::size_t end = text.find('&', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(pos, end - pos);
        // Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped and not counted.
        if (!pair.empty()) {
            // Counted before it is added, so on false `out` holds exactly the first max_fields
            // pairs.
            if (++count > max_fields) return false;
            const std::size_t equals = pair.find('=');
            const std::string_view name = pair.substr(0, equals);
            // A pair without '=' gets an empty value; in "a=b=c" the value is "b=c", split at the
            // first '=' only.
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
            out.emplace(url_decoded(name, true), url_decoded(value, true));
        }
        pos = end + 1;
    }
    return true;
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    const std::size_t semicolon = content_type.find(';');
    // The media type is compared without case; with no ';' the whole Content-Type is that type.
    if (!same_letters(trimmed(content_type.substr(0, semicolon)), "multipart/form-data")) return std::nullopt;
    std::optional<std::string> boundary = parameter(content_type, "boundary");
    // RFC 2046: 1 to 70 characters.
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

std::string parse_multipart(std::string_view body, std::string_view boundary, FormParts& out, std::size_t max_parts) {
    const std::string delimiter = "--" + std::string(boundary);
    // Each delimiter after the first must begin a line, so the CRLF before it belongs to the
    // delimiter and not to the part before it.
    const std::string next_delimiter = "\r\n" + delimiter;
    // The first delimiter opens the body or follows a preamble's line.
    std::size_t pos = body.rfind(delimiter, 0) == 0 ? 0 : body.find(next_delimiter);
    if (pos == std::string_view::npos) return "no part begins with the boundary";
    // Steps past the delimiter, and past the CRLF before it when it was found after a preamble.
    pos += body.compare(pos, 2, "\r\n") == 0 ? next_delimiter.size() : delimiter.size();
    std::size_t parts = 0;
    for (;;) {
        // "--" straight after a delimiter closes the body; anything after it (an epilogue) is
        // ignored, and the empty text means success.
        if (body.compare(pos, 2, "--") == 0) return {};  // the closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.compare(pos, 2, "\r\n") != 0) return "a boundary line is not ended";
        pos += 2;
        // Counted before the part is read, so the part that would make max_parts + 1 refuses the
        // body whole.
        if (++parts > max_parts) return "more than " + std::to_string(max_parts) + " parts";
        // An empty line straight after the boundary means the part has no headers, and the body is
        // refused.
        if (body.compare(pos, 2, "\r\n") == 0) return "a part has no headers";
        const std::size_t head_end = body.find("\r\n\r\n", pos);
        if (head_end == std::string_view::npos) return "a part's headers are not ended";
        FormPart part;
        bool form_data = false;
        // Each header line of the part; only two of them matter.
        for (std::size_t line = pos; line < head_end + 2;) {
            const std::size_t line_end = body.find("\r\n", line);
            const std::string_view text = body.substr(line, line_end - line);
            line = line_end + 2;
            const std::size_t colon = text.find(':');
            if (colon == std::string_view::npos) return "a part's header has no colon";
            const std::string_view name = trimmed(text.substr(0, colon));
            const std::string_view value = trimmed(text.substr(colon + 1));
            if (same_letters(name, "Content-Disposition")) {
                const std::size_t semicolon = value.find(';');
                // A part counts as form-data only when its disposition type is form-data; a later
                // Content-Disposition line replaces what an earlier one set.
                form_data = same_letters(trimmed(value.substr(0, semicolon)), "form-data");
                // A part with no name parameter is kept under the empty name.
                part.name = parameter(value, "name").value_or("");
                part.filename = parameter(value, "filename").value_or("");
            } else if (same_letters(name, "Content-Type")) {
                part.content_type = std::string(value);
            }
        }
        if (!form_data) return "a part is not form-data";
        const std::size_t content = head_end + 4;
        // The content ends at the CRLF before the next delimiter, and that CRLF is not part of it;
        // apart from that sequence any bytes may be inside.
        const std::size_t end = body.find(next_delimiter, content);
        if (end == std::string_view::npos) return "the last part is not closed by the boundary";
        part.content.assign(body.data() + content, end - content);
        // The key is copied first, so it does not depend on a part that is being moved into `out`.
        std::string name = part.name;
        out.emplace(std::move(name), std::move(part));
        // pos now stands just after the delimiter, where the loop looks for "--" or the CRLF of a
        // boundary line.
        pos = end + next_delimiter.size();
    }
}

}  // namespace quelbix::server
