#include "web/http/request.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>
#include <cstring>

namespace quelbix::server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The 16 bytes of an address (IPv4 as mapped into IPv6); none when `text`
// is no address.
std::optional<std::array<unsigned char, 16>> address_bytes(std::string_view text) {
    // Brackets as in "[::1]" are removed first; 45 characters is the longest textual IPv6 form, so
    // longer text is refused before copying.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 45) return std::nullopt;
    const std::string s(text);
    std::array<unsigned char, 16> out{};
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return out;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(out.data(), &v6, 16);
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> whole_number(const std::string& text) {
    // At most 18 characters, sign included, keeps n below 10^18, so n * 10 + digit cannot overflow
    // int64_t; a longer text is refused even when its value would fit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t n = 0;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -n : n;
}

std::optional<int64_t> path_number(const Request& req, int group) {
    if (static_cast<std::size_t>(group) >= req.matches.size()) return std::nullopt;
    return whole_number(req.matches[group].str());
}

std::string cookie(const Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        // Spaces after each ";" are skipped, so "a=1; b=2" finds b, and the name must be followed
        // at once by "=", so "b" does not match "bb=3". The first match wins.
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
        pos = end + 1;
    }
    return {};
}

std::string bearer_token(const Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string_view text = trimmed(header);
    constexpr std::string_view scheme = "bearer";
    // The scheme must be followed by a space or tab and something more: "Bearer" alone or
    // "Bearerxyz" gives empty; the lowercase compare below then accepts "BEARER".
    if (text.size() <= scheme.size() || (text[scheme.size()] != ' ' && text[scheme.size()] != '\t')) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return {};
    return std::string(trimmed(text.substr(scheme.size())));
}

std::string form_value(const Request& req, const std::string& name) {
    if (req.has_file(name)) return req.get_file_value(name).content;
    return req.get_param_value(name);
}

std::string form_field(const Request& req, const std::string& name) {
    const auto it = req.form.find(name);
    return it == req.form.end() ? std::string() : it->second;
}

bool none_match_holds(std::string_view header, std::string_view tag) {
    // Weak comparison: W/ aside on both sides.
    const auto opaque = [](std::string_view t) { return t.substr(0, 2) == "W/" ? t.substr(2) : t; };
    const std::string_view wanted = opaque(tag);
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = pos;
        // A comma inside a quoted tag belongs to the tag.
        bool quoted = false;
        // Example: `"a,b", W/"c"` splits only at the second comma, into `"a,b"` and `W/"c"`; the
        // latter, W/ set aside, matches a tag `"c"`.
        while (end < header.size() && (quoted || header[end] != ',')) {
            if (header[end] == '"') quoted = !quoted;
            ++end;
        }
        const std::string_view item = trimmed(header.substr(pos, end - pos));
        if (item == "*" || (!item.empty() && opaque(item) == wanted)) return true;
        pos = end + 1;
    }
    return false;
}

std::string client_address(const Request& req) { return req.client.empty() ? req.remote_addr : req.client; }

std::string forwarded_client(const std::string& peer, const std::vector<std::string>& forwarded_for,
                             const std::string& trusted_proxy) {
    if (trusted_proxy.empty() || !same_address(peer, trusted_proxy)) return peer;
    // The proxy appends the address it saw; what stands before it the
    // client wrote and proves nothing.
    for (auto value = forwarded_for.rbegin(); value != forwarded_for.rend(); ++value) {
        std::string_view list = *value;
        while (!list.empty()) {
            const std::size_t comma = list.rfind(',');
            const std::string_view last = trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
            if (!last.empty()) return is_address(last) ? std::string(last) : peer;
            if (comma == std::string_view::npos) break;
            list = list.substr(0, comma);
        }
    }
    return peer;
}

bool same_address(std::string_view a, std::string_view b) {
    const auto x = address_bytes(a), y = address_bytes(b);
    return x && y && *x == *y;
}

bool is_address(std::string_view text) { return address_bytes(text).has_value(); }

}  // namespace quelbix::server
