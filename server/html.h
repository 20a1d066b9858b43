// The server's pages: one self-contained HTML5 page shell (no external
// files; a content security policy that allows the page's own style and, where
// a page has it, its own script) and the escaping every text goes through.
#pragma once

#include <string>
#include <string_view>

namespace quelbix::server {

// `text` for HTML text and attribute values: markup characters escaped,
// control bytes other than line breaks and tabs shown as '?'.
std::string html_escaped(std::string_view text);

// A whole page; `body` is HTML already escaped by its writer.
std::string html_page(std::string_view title, std::string_view body);

// A whole page without the site bar, for another site's <iframe>: the same
// style, the body set close to the frame's edges.
std::string html_embedded_page(std::string_view title, std::string_view body);

}  // namespace quelbix::server
