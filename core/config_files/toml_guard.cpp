#include "config_files/toml_guard.h"

namespace quelbix {
namespace {

// Walks the text once, line and column counted for each byte consumed.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    TomlFault fault(std::string reason) const { return {line_, column_, std::move(reason)}; }

    void take(std::size_t n = 1) {
        for (; n > 0 && !done(); --n) {
            if (text_[pos_++] == '\n') {
                ++line_;
                column_ = 1;
            } else {
                ++column_;
            }
        }
    }
    void skip_line() {
        while (!done() && peek() != '\n') take();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int64_t line_ = 1, column_ = 1;
};

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Characters that may stand in a dotted key between its dots.
bool is_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ' ' || c == '\t';
}

// A string whose opening quote(s) were taken: up to its closing `quote`. In
// basic strings a backslash escapes the next character (in multi-line ones
// after any white space and line breaks); that character must be ASCII. A
// single-line string also ends at a line feed (the parser refuses it).
std::optional<TomlFault> skip_string(Scanner& s, std::string_view quote, bool basic, bool multi_line) {
    while (!s.done()) {
        if (basic && s.peek() == '\\') {
            s.take();
            while (multi_line && (s.peek() == ' ' || s.peek() == '\t' || s.peek() == '\r' || s.peek() == '\n'))
                s.take();
            if (!s.done() && !is_ascii(s.peek())) return s.fault("a backslash must be followed by an ASCII character");
            s.take();
        } else if (s.starts(quote)) {
            s.take(quote.size());
            return std::nullopt;
        } else if (!multi_line && s.peek() == '\n') {
            return std::nullopt;
        } else {
            s.take();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<TomlFault> find_toml_fault(std::string_view text, int limit) {
    const std::string too_deep = "nested deeper than " + std::to_string(limit) + " levels";
    Scanner s(text);
    int open = 0;  // brackets open now
    int dots = 0;  // dots in the current run of key characters, strings and dots
    while (!s.done()) {
        const char c = s.peek();
        if (c == '#') {
            s.skip_line();
        } else if (c == '"' || c == '\'') {
            const std::string_view triple = c == '"' ? "\"\"\"" : "'''";
            const bool multi_line = s.starts(triple);
            s.take(multi_line ? 3 : 1);
            const std::string_view quote = multi_line ? triple : triple.substr(0, 1);
            if (auto fault = skip_string(s, quote, c == '"', multi_line)) return fault;
        } else if (!is_ascii(c)) {
            return s.fault("a character beyond ASCII may only stand in a string or a comment");
        } else if (c == '.') {
            if (++dots > limit) return s.fault(too_deep);
            s.take();
        } else if (c == '[' || c == '{') {
            if (++open > limit) return s.fault(too_deep);
            dots = 0;
            s.take();
        } else {
            if ((c == ']' || c == '}') && open > 0) --open;
            if (!is_key_char(c)) dots = 0;
            s.take();
        }
    }
    return std::nullopt;
}

}  // namespace quelbix
