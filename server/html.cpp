/*
 * Builds the HTML pages the server sends. page_head writes the doctype, the escaped title and one
 * inline style sheet. html_page puts a body after it with the site's navigation bar, and
 * html_embedded_page with the body marked "embedded". The style lives in the page itself, so a
 * page needs no other file. Bodies are appended as they are; only the title is escaped here.
 */
#include "html.h"

#include "values/shown_text.h"

namespace quelbix::server {

namespace {

// Everything before the body: the same head and style sheet on every page.
std::string page_head(std::string_view title) {
    // Under 40em wide the .wide columns hide and the .sub lines under names show. Tables of class
    // "cards" become one block per row there, each cell labelled from its data-label attribute.
    // The first cell of a board's first row is bold.
    static constexpr const char* style =
        "body{font-family:system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif;margin:0 auto;max-width:72em;"
        "padding:0 1em 2em;color:#1b1b1b;background:#fff;line-height:1.4}"
        "nav{display:flex;gap:1.2em;padding:.7em 0;margin-bottom:1em;border-bottom:3px solid #b71c1c}"
        "nav a{color:#1b1b1b;text-decoration:none;font-weight:600}nav a:first-child{margin-right:auto}"
        "h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.2em;margin:1.5em 0 .5em}.meta{color:#555}"
        ".scroll{overflow-x:auto}table{border-collapse:collapse;width:100%;font-size:.95em}"
        "th,td{padding:.35em .6em;text-align:left;border-bottom:1px solid #ddd;white-space:nowrap;vertical-align:top}"
        "th{background:#f2f2f2}td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}"
        "table.board tbody tr:first-child td:first-child{font-weight:700}td.wrap{white-space:normal;overflow-wrap:anywhere}"
        ".sub{display:none;color:#555;font-size:.85em}.passed{color:#1b5e20}.failed{color:#8a1c1c}"
        "li{margin:.3em 0}td ul{margin:.2em 0;padding-left:1.2em;font-size:.9em}"
        "button{font:inherit;padding:.4em 1em;border:1px solid #888;border-radius:4px;background:#f4f4f4}"
        "button.main{background:#b71c1c;border-color:#b71c1c;color:#fff;font-weight:600;padding:.6em 1.6em}"
        "input,select{font:inherit}textarea{width:100%;box-sizing:border-box;font-family:monospace}"
        "form.inline{display:inline}.box{border:1px solid #ddd;border-radius:6px;padding:1em;margin:1em 0}"
        ".note{display:block;color:#555;font-size:.8em;font-weight:400}th.wrap{white-space:normal}"
        ".dropped{color:#777;text-decoration:line-through}td details{white-space:normal}"
        ".provisional{background:#fff4e0;border-left:4px solid #e08a00;padding:.3em .6em}"
        "body.embedded{max-width:none;padding:.3em .5em}table.compact th,table.compact td{padding:.2em .4em}"
        "pre.value{margin:0;white-space:pre-wrap;overflow-wrap:anywhere;min-width:12em;max-width:28em;font-size:.85em;"
        "font-family:ui-monospace,Menlo,Consolas,monospace}"
        "@media (max-width:40em){body{padding:0 .5em 1em}nav{gap:.8em}th,td{padding:.3em .4em}.wide{display:none}"
        ".sub{display:block}table.cards thead{display:none}table.cards tr,table.cards td{display:block}"
        "table.cards tr{border-bottom:2px solid #ccc;padding:.3em 0}table.cards td{border:0;padding:.15em .4em;white-space:normal;"
        "overflow-wrap:anywhere}table.cards td:empty{display:none}"
        "table.cards td::before{content:attr(data-label) \": \";font-weight:600;color:#555}}";
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n<title>";
    // The title is caller text, so it is escaped like any other.
    page += html_escaped(title);
    page += "</title>\n<style>";
    page += style;
    page += "</style>\n</head>\n";
    return page;
}

}  // namespace

// Whitespace is kept, so line breaks and tabs pass through; the rest of the escaping is
// html_text's.
std::string html_escaped(std::string_view text) { return html_text(text, HtmlWhiteSpace::kept); }

std::string html_page(std::string_view title, std::string_view body) {
    std::string page = page_head(title);
    // margin-right:auto on the first link pushes the others to the right; two links lead to "/".
    page += "<body>\n<nav><a href=\"/\">Quelbix league</a><a href=\"/\">Events</a>"
            "<a href=\"/seasons\">Standings</a><a href=\"/organise\">Organise</a></nav>\n";
    // The body goes in unescaped; its writer has already escaped it.
    page += body;
    page += "</body>\n</html>\n";
    return page;
}

std::string html_embedded_page(std::string_view title, std::string_view body) {
    std::string page = page_head(title);
    // The "embedded" class drops the page's width limit and most of its padding, for a frame.
    page += "<body class=\"embedded\">\n";
    page += body;
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace quelbix::server
