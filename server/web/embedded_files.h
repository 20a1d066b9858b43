// The files compiled into the program from the source tree: the page
// templates (server/web/templates/*.mustache), the static files served
// as they are (server/web/static/) and the documents served at paths of
// their own (server/openapi.json), each with the SHA-256 of its bytes.
#pragma once

#include <span>
#include <string_view>

namespace quelbix::server {

struct EmbeddedFile {
    std::string_view name;  // "events.mustache", "leaderboard.js"
    std::string_view bytes;
    std::string_view sha256;  // lower-case hex
};

// The templates, in the order of the Template enum (web/template_names.h).
std::span<const EmbeddedFile> template_files();
std::span<const EmbeddedFile> static_files();
std::span<const EmbeddedFile> document_files();

}  // namespace quelbix::server
