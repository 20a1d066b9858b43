// The system's text for an error number. Files are loaded on several
// threads at once: strerror's buffer is not theirs to share.
#pragma once

#include <cstring>
#include <string>

namespace quelbix {

inline std::string system_error_text(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);  // the GNU form: returns the text
}

}  // namespace quelbix
