// Reading what a request carries besides its head: percent-encoded paths
// and queries, urlencoded forms and multipart/form-data bodies. Every input
// is a stranger's: malformed text is read as far as it goes, never past its
// end, and a multipart body that does not hold together is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "web/http/message.h"

namespace quelbix::server {

// `text` with its %XX escapes decoded (a % not followed by two hex digits
// stays as it is); in a query or form also + as a blank.
std::string url_decoded(std::string_view text, bool plus_is_blank);

// The name=value pairs of a query or urlencoded form, decoded, added to
// `out` in their order; at most `max_fields` of them (the rest are left
// out). Returns false when there were more.
bool parse_urlencoded(std::string_view text, Params& out, std::size_t max_fields = 1000);

// The boundary a multipart/form-data Content-Type names; none when the type
// is another or names no usable boundary.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Splits a multipart/form-data body into its parts (at most `max_parts`).
// Returns why the body is not a multipart form, or an empty text.
std::string parse_multipart(std::string_view body, std::string_view boundary, FormParts& out,
                            std::size_t max_parts = 1000);

}  // namespace quelbix::server
