#include "keyed_framing.h"

#include <array>
#include <cstdio>
#include <memory>

#include "config_files/small_file.h"

namespace quelbix::console {
namespace {

// The configuration file's bytes, read as a text-mode stream reads them.
struct TextCursor {
    const std::string& text;
    std::size_t pos = 0;
    int get() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF; }
    void unget() { --pos; }
};

// One line read as a text-mode stream gives it: at most `size` - 1
// characters, stopping after a line feed, a CR LF pair read as one line
// feed. False at end of file with nothing read.
bool read_text_line(TextCursor& stream, char* line, std::size_t size) {
    std::size_t n = 0;
    while (n + 1 < size) {
        int c = stream.get();
        if (c == EOF) break;
        if (c == '\r') {
            const int next = stream.get();
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                stream.unget();
        }
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = '\0';
    return n > 0;
}

}  // namespace

void unescape_framing_line(char* line) {
    char* out = line;
    for (const char* in = line; *in != '\0';) {
        const char c = *in;
        if (c == '\r' || c == '\n') break;
        if (c != '\\') {
            *out++ = c;
            ++in;
            continue;
        }
        const char escaped = in[1];
        if (escaped == '\0') break;  // a trailing backslash is dropped
        // A produced CR or LF is kept: the scan goes on behind it.
        *out++ = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        in += 2;
    }
    *out = '\0';
}

std::string keyed_framing_refusal(const std::string& path) {
    return path.empty() ? std::string() : small_file_refusal(path, "keyed configuration file");
}

KeyedFraming read_keyed_framing(const std::string& path) {
    KeyedFraming framing;
    if (path.empty()) return framing;
    std::string text;
    if (!read_small_regular_file(path, "keyed configuration file", text).empty()) return framing;
    TextCursor stream{text};

    std::string* const lines[] = {&framing.output_start,    &framing.file_start,   &framing.value_prefix,
                                  &framing.value_separator, &framing.value_suffix, &framing.file_end,
                                  &framing.output_end};
    auto buffer = std::make_unique<std::array<char, framing_line_size>>();
    for (std::string* target : lines) {
        // The first read that finds the end leaves this line and all later
        // ones as they were.
        if (!read_text_line(stream, buffer->data(), buffer->size())) break;
        unescape_framing_line(buffer->data());
        *target = buffer->data();
    }
    return framing;
}

}  // namespace quelbix::console
