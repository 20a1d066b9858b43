#include "console_sink.h"

#include "values/cp1252.h"
#include "values/shown_text.h"

namespace quelbix::console {

void ConsoleSink::text(std::string_view text) { append_cp1252_as_utf8(out_, text); }

void ConsoleSink::value(std::string_view key, std::string_view value) {
    out_.append(framing_.value_prefix);
    out_.append(key);
    out_.append(framing_.value_separator);
    // Keyed values are single lines: a control byte from a game file's
    // name must not forge a key or drive the terminal.
    append_cp1252_as_utf8(out_, without_controls(value));
    out_.append(framing_.value_suffix);
}

}  // namespace quelbix::console
