#include "html.h"

#include "values/shown_text.h"

namespace quelbix::server {

std::string html_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Line breaks and tabs are white space in HTML (and kept in a
        // textarea); every other control byte is shown as '?'.
        if (is_control_byte(static_cast<unsigned char>(c)) && c != '\n' && c != '\r' && c != '\t') {
            out += control_substitute;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string html_page(std::string_view title, std::string_view body) {
    static constexpr const char* style =
        "body{font-family:system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif;margin:0 auto;max-width:72em;"
        "padding:1em;color:#1b1b1b;background:#fff;line-height:1.4}"
        "h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.2em;margin:1.5em 0 .5em}.meta{color:#555}"
        ".scroll{overflow-x:auto}table{border-collapse:collapse;width:100%;font-size:.95em}"
        "th,td{padding:.35em .6em;text-align:left;border-bottom:1px solid #ddd;white-space:nowrap}"
        "th{background:#f2f2f2}td.num{text-align:right;font-variant-numeric:tabular-nums}"
        ".passed{color:#1b5e20}.failed{color:#8a1c1c}li{margin:.3em 0}"
        "@media (max-width:40em){body{padding:.5em}th,td{padding:.3em .4em}}";
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n<title>";
    page += html_escaped(title);
    page += "</title>\n<style>";
    page += style;
    page += "</style>\n</head>\n<body>\n";
    page += body;
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace quelbix::server
