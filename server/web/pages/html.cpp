/*
 * Renders the server's Mustache templates. They are parsed once per thread from the embedded
 * files, and {{x}} output goes through escaped_text in place of the library's own escaping. Before
 * parsing, each template loses its lines that hold only a section tag and its last line break.
 * View wraps a mustache data object, and its setters enforce the "_html" naming rule when a value
 * is set, so a mistake throws std::logic_error where the View is built. render and escaped are the
 * only places here that make a SafeHtml.
 */
#include "web/pages/html.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "values/shown_text.h"
#include "web/embedded_files.h"

namespace quelbix::server {
namespace {

namespace mustache = kainjow::mustache;

// The key must be longer than the suffix itself: "body_html" counts, but "_html" alone does not.
bool is_html_key(std::string_view key) { return key.size() > 5 && key.substr(key.size() - 5) == "_html"; }

// U+202A–U+202E (embeddings, overrides and their end) and U+2066–U+2069
// (isolates): in UTF-8 E2 80 AA–AE and E2 81 A6–A9. One in a name would
// turn the rest of its line around. (NUL, which html_text keeps, is shown
// as '?' as well.)
std::size_t direction_control_at(std::string_view text, std::size_t i) {
    // Needs three bytes from i, so a 0xE2 in the last two bytes is not matched and is copied by
    // the caller as it is.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
    if ((second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9))
        return 3;
    return 0;
}

std::string escaped_text(std::string_view text) {
    std::string kept;
    std::string_view plain = text;
    // Fast path: only a text holding a 0xE2 byte or a NUL is copied byte by byte. The explicit
    // length 2 makes the NUL part of the set, which a plain C string would end before.
    if (text.find_first_of(std::string_view("\xE2\0", 2)) != std::string_view::npos) {
        kept.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            if (const std::size_t length = direction_control_at(text, i)) {
                kept += '?';
                i += length;
            } else {
                kept += text[i] == '\0' ? '?' : text[i];
                ++i;
            }
        }
        // plain now views kept, which lives until the return, so the view is still valid while
        // html_text reads it.
        plain = kept;
    }
    return html_text(plain, HtmlWhiteSpace::kept);
}

// A line that holds nothing but one section tag ({{#x}}, {{^x}}, {{/x}})
// leaves no line of its own in the page, whether the section shows or not:
// its line break goes.
std::string without_section_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Matches one tag and nothing else: the line starts with "{{", its only "}}" is at the
        // end, and it is at least six characters long. "{{#any}}" loses its line break, but
        // "{{#a}}x{{/a}}" keeps it, and so does a tag with spaces before it.
        const bool section_tag = line.size() > 5 && line.substr(0, 2) == "{{" && line.substr(line.size() - 2) == "}}" &&
                                 (line[2] == '#' || line[2] == '^' || line[2] == '/') &&
                                 line.find("}}") == line.size() - 2;
        out += line;
        // The last piece of the text never had a break, so none is added after it.
        if (!last && !section_tag) out += '\n';
        start = end + 1;
    }
    return out;
}

// Every template parsed, once per thread: a parsed template is then only
// read while it renders.
class ParsedTemplates {
public:
    ParsedTemplates() {
        for (const EmbeddedFile& file : template_files()) {
            // A template file's last line break is not part of it: a
            // fragment written inline ends where its text does.
            std::string text = without_section_lines(file.bytes);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            auto parsed = std::make_unique<mustache::mustache>(text);
            // A broken template throws on the first render in each thread, because this
            // constructor runs from render's thread_local.
            if (!parsed->is_valid())
                throw std::logic_error("template " + std::string(file.name) + ": " + parsed->error_message());
            // Every {{x}} goes through escaped_text instead of the library's escaping, so
            // direction controls and NUL are replaced as well as markup.
            parsed->set_custom_escape([](const std::string& text) { return escaped_text(text); });
            parsed_.push_back(std::move(parsed));
        }
    }
    // Indexes by the Template value, so the file at position n in template_files() is the template
    // for value n. A value past the end throws std::out_of_range from at().
    mustache::mustache& operator[](Template name) { return *parsed_.at(static_cast<std::size_t>(name)); }

private:
    std::vector<std::unique_ptr<mustache::mustache>> parsed_;
};

}  // namespace

View& View::text(std::string_view key, std::string_view value) {
    // Refusing the suffix here keeps a plain text out of any slot the templates write in triple
    // braces.
    if (is_html_key(key)) throw std::logic_error("the text '" + std::string(key) + "' is named as HTML");
    data_.set(std::string(key), std::string(value));
    return *this;
}

// A number is stored as text, so its key must not end in "_html" either.
View& View::number(std::string_view key, int64_t value) { return text(key, std::to_string(value)); }

View& View::flag(std::string_view key, bool value) {
    data_.set(std::string(key), mustache::data(value));
    return *this;
}

View& View::html(std::string_view key, const SafeHtml& value) {
    if (!is_html_key(key)) throw std::logic_error("the HTML '" + std::string(key) + "' is not named as HTML");
    data_.set(std::string(key), value.str());
    return *this;
}

View& View::list(std::string_view key, const std::vector<View>& items) {
    mustache::data list{mustache::data::type::list};
    for (const View& item : items) list.push_back(item.data_);
    data_.set(std::string(key), list);
    return *this;
}

View& View::object(std::string_view key, const View& value) {
    data_.set(std::string(key), value.data_);
    return *this;
}

SafeHtml render(Template name, const View& view) {
    // Each thread keeps its own parsed templates, so no two threads ever render with the same
    // mustache object.
    thread_local ParsedTemplates templates;
    mustache::mustache& parsed = templates[name];
    std::string html = parsed.render(view.data());
    // Errors found while filling the template, and not only while parsing it, show up in is_valid
    // and end the render with std::logic_error.
    if (!parsed.is_valid()) throw std::logic_error("template " + parsed.error_message());
    return SafeHtml(std::move(html));
}

SafeHtml escaped(std::string_view text) { return SafeHtml(escaped_text(text)); }

SafeHtml html_page(std::string_view title, const SafeHtml& body, bool embedded) {
    // The style sheet is a template of its own. It is rendered with an empty View and comes in as
    // raw style_html next to the body.
    return render(Template::page, View()
                                      .text("title", title)
                                      .flag("embedded", embedded)
                                      .html("style_html", render(Template::style, View()))
                                      .html("body_html", body));
}

std::string url_encoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            // Every other byte becomes two upper-case hex digits, high half first. A space (0x20)
            // becomes "%20", and "é" in UTF-8 (C3 A9) becomes "%C3%A9".
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

}  // namespace quelbix::server
