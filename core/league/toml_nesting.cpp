#include "league/toml_nesting.h"

namespace quelbix {
namespace {

// Walks the text once, line and column counted for each byte consumed.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    NestingFault here() const { return {line_, column_}; }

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
    // A string whose opening quote(s) were taken: up to its closing
    // `quote`, a backslash escaping the next byte in basic strings. A
    // single-line string also ends at a line feed (the parser refuses it).
    void skip_string(std::string_view quote, bool basic, bool multi_line) {
        while (!done()) {
            if (basic && peek() == '\\') {
                take(2);
            } else if (starts(quote)) {
                take(quote.size());
                return;
            } else if (!multi_line && peek() == '\n') {
                return;
            } else {
                take();
            }
        }
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int64_t line_ = 1, column_ = 1;
};

// Characters that may stand in a dotted key between its dots.
bool is_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ' ' || c == '\t';
}

}  // namespace

std::optional<NestingFault> find_deep_nesting(std::string_view text, int limit) {
    Scanner s(text);
    int open = 0;  // brackets open now
    int dots = 0;  // dots in the current run of key characters, strings and dots
    while (!s.done()) {
        const char c = s.peek();
        if (c == '#') {
            s.skip_line();
        } else if (c == '"' || c == '\'') {
            const bool multi_line = s.starts(c == '"' ? "\"\"\"" : "'''");
            s.take(multi_line ? 3 : 1);
            s.skip_string(multi_line ? (c == '"' ? "\"\"\"" : "'''") : std::string_view(&c, 1), c == '"', multi_line);
        } else if (c == '.') {
            if (++dots > limit) return s.here();
            s.take();
        } else if (c == '[' || c == '{') {
            if (++open > limit) return s.here();
            dots = 0;
            s.take();
        } else {
            if (c == ']' || c == '}') {
                if (open > 0) --open;
            }
            if (!is_key_char(c)) dots = 0;
            s.take();
        }
    }
    return std::nullopt;
}

}  // namespace quelbix
