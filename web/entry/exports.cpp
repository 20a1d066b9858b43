// The module's exports, called by web/module_api.js: each takes its texts
// and bytes as pointer and length in the module's memory and answers with
// a block the caller frees with quelbix_free: the packed answer of
// web_entry.h (three lengths, the fields as JSON, standard output, standard
// error). A null answer: memory ran out for the answer itself.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "web_entry.h"

namespace {

char* handed_over(const quelbix::web::Answer& answer) {
    const std::string text = quelbix::web::packed(answer);
    char* copy = static_cast<char*>(std::malloc(text.size()));
    if (copy) std::memcpy(copy, text.data(), text.size());
    return copy;
}

std::string_view text(const char* data, std::size_t length) { return {data ? data : "", data ? length : 0}; }

// The bytes of a file, or with `unread_size` 0 or more only the size of a
// file the page did not read (a double: exact to 2^53 bytes, where the
// module's size_t stops at 4 GiB).
quelbix::web::FileBytes file_bytes(const uint8_t* data, std::size_t length, double unread_size) {
    if (unread_size >= 0) return quelbix::web::UnreadFile{static_cast<int64_t>(std::min(unread_size, 9.0e15))};
    return std::span<const uint8_t>(data, data ? length : 0);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quelbix_analyse(const char* name, std::size_t name_length, const uint8_t* bytes,
                                           std::size_t length, double unread_size, const char* options,
                                           std::size_t options_length) {
    try {
        return handed_over(quelbix::web::analyse(text(name, name_length), file_bytes(bytes, length, unread_size),
                                                 text(options, options_length)));
    } catch (...) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE char* quelbix_check(const char* name, std::size_t name_length, const uint8_t* bytes,
                                         std::size_t length, double unread_size, const char* rules,
                                         std::size_t rules_length, const char* rules_name,
                                         std::size_t rules_name_length, const char* options,
                                         std::size_t options_length) {
    try {
        return handed_over(quelbix::web::check(text(name, name_length), file_bytes(bytes, length, unread_size),
                                               text(rules, rules_length), text(rules_name, rules_name_length),
                                               text(options, options_length)));
    } catch (...) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE char* quelbix_version() { return handed_over(quelbix::web::version()); }

EMSCRIPTEN_KEEPALIVE void quelbix_free(char* answer) { std::free(answer); }

}  // extern "C"
