// Picking lines and keyed values out of a recorded report.
#pragma once

#include <string>

namespace quelbix::testing {

// Every line of `out` that begins with `prefix`, each with its line feed.
inline std::string lines_with(const std::string& out, const std::string& prefix) {
    std::string found;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        end = end == std::string::npos ? out.size() : end + 1;
        if (out.compare(pos, prefix.size(), prefix) == 0) found += out.substr(pos, end - pos);
        pos = end;
    }
    return found;
}

// The value of the first "key: value" line of keyed output (default
// framing), or "<missing>".
inline std::string value_of(const std::string& keyed, const std::string& key) {
    std::string line = lines_with(keyed, key + ": ");
    line = line.substr(0, line.find('\n'));
    return line.empty() ? "<missing>" : line.substr(key.size() + 2);
}

}  // namespace quelbix::testing
