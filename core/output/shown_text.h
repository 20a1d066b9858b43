// Texts from strangers (names in game files, file names) made safe to show:
// valid UTF-8, and no control character that could start a forged line or
// drive the reader's terminal.
#pragma once

#include <string>
#include <string_view>

#include "container/byte_view.h"

namespace quelbix {

// `text` as valid UTF-8: every byte that does not belong to a well-formed
// sequence (a file name in another encoding) becomes U+FFFD. Valid UTF-8 is
// returned unchanged.
std::string valid_utf8(std::string_view text);

// `text` with every control byte replaced by control_substitute.
std::string without_controls(std::string_view text);

// A file name as every output writes it: valid UTF-8 with no control bytes.
inline std::string shown_file_name(std::string_view name) { return without_controls(valid_utf8(name)); }

}  // namespace quelbix
