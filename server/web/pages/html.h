// How the server writes HTML: every page and every fragment of one is a
// Mustache template (server/web/templates/, compiled into the program)
// filled from a View. `{{name}}` writes a text escaped, always; the only raw
// output is `{{{name_html}}}`, whose value must be SafeHtml, and SafeHtml
// comes only out of a rendered template (or the few helpers here that
// build it from escaped parts). So a text from a stranger cannot become
// markup without the code saying so in its types:
//   - View::text() takes any text and refuses a key ending in "_html";
//   - View::html() takes only SafeHtml, under a key ending in "_html";
//   - every template writes "_html" keys in triple braces and no other
//     key so (the test Templates.RawOutputIsOnlyOfHtmlValues checks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kainjow/mustache.hpp>

#include "web/template_names.h"

namespace quelbix::server {

class View;

// Markup that is safe to send as it is.
class SafeHtml {
public:
    SafeHtml() = default;
    const std::string& str() const { return html_; }
    bool empty() const { return html_.empty(); }
    // Both, one after the other.
    SafeHtml& operator+=(const SafeHtml& more) {
        html_ += more.html_;
        return *this;
    }

private:
    explicit SafeHtml(std::string html) : html_(std::move(html)) {}
    friend SafeHtml render(Template name, const View& view);
    friend SafeHtml escaped(std::string_view text);
    std::string html_;
};

inline SafeHtml operator+(SafeHtml a, const SafeHtml& b) { return a += b; }

// A template file's last line break is not part of the template, so that a
// fragment shown inline ends where its text does; and a line that holds
// nothing but one section tag ({{#x}}, {{^x}}, {{/x}}) leaves no line in
// the page.
//
// What one template shows: texts, numbers, flags for its sections, lists
// of Views for its repeated parts, and fragments of HTML already rendered.
class View {
public:
    View& text(std::string_view key, std::string_view value);
    View& number(std::string_view key, int64_t value);
    View& flag(std::string_view key, bool value);
    View& html(std::string_view key, const SafeHtml& value);
    View& list(std::string_view key, const std::vector<View>& items);
    View& object(std::string_view key, const View& value);

    const kainjow::mustache::data& data() const { return data_; }

private:
    kainjow::mustache::data data_{kainjow::mustache::data::type::object};
};

// The template filled from `view`.
SafeHtml render(Template name, const View& view);

// `text` as HTML text or an attribute's value: markup characters escaped,
// control bytes other than line breaks and tabs, and the characters that
// turn the direction of the text after them (U+202A–U+202E, U+2066–U+2069),
// shown as '?'. What `{{x}}` does to every value.
SafeHtml escaped(std::string_view text);

// A whole page: the site bar, the title and the body. With `embedded`, the
// page for another site's <iframe>: no site bar, the body close to the
// frame's edges.
SafeHtml html_page(std::string_view title, const SafeHtml& body, bool embedded = false);

// `text` for a query parameter's value or a path's part: every byte
// but letters, digits and -_.!~*'() as %XX.
std::string url_encoded(std::string_view text);

}  // namespace quelbix::server
