#include "console_sink.h"

#include "output/cp1252.h"

namespace quelbix::console {

void ConsoleSink::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

void ConsoleSink::write_utf8(std::string_view text) {
    converted_.clear();
    append_cp1252_as_utf8(converted_, text);
    write(converted_);
}

void ConsoleSink::text(std::string_view text) { write_utf8(text); }

void ConsoleSink::value(std::string_view key, std::string_view value) {
    write(framing_.value_prefix);
    write(key);
    write(framing_.value_separator);
    write_utf8(value);
    write(framing_.value_suffix);
}

}  // namespace quelbix::console
