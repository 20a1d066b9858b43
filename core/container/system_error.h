// The system's text for an error number. Files are loaded on several
// threads at once: strerror's buffer is not theirs to share.
#pragma once

#include <cstring>
#include <string>

namespace quelbix {
namespace system_error_detail {

// strerror_r comes in two forms: the GNU one returns the text (which may
// or may not be in the buffer), the POSIX one (other C libraries, the
// WebAssembly build's among them) returns 0 and writes the text into the
// buffer. Overloading on the result takes whichever the library has.
inline std::string text_of(const char* text, const char*, int) { return text; }
inline std::string text_of(int result, const char* buffer, int error) {
    return result == 0 ? std::string(buffer) : "error " + std::to_string(error);
}

}  // namespace system_error_detail

inline std::string system_error_text(int error) {
    char buffer[256] = {};
    return system_error_detail::text_of(strerror_r(error, buffer, sizeof buffer), buffer, error);
}

}  // namespace quelbix
