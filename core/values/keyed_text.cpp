/*
 * Formats one typed value as its keyed-output text in a fixed KeyedText buffer. Every write goes
 * through TextBuilder, which cuts it at KeyedText::limit and keeps the text null-terminated.
 * keyed_text picks the format from the declared ValueType, or from the value's own kind for
 * undeclared keys. List values are written item by item through write_list and element.
 */
#include "values/keyed_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace quelbix {
namespace {

class TextBuilder {
public:
    // Resetting the length makes each builder start from empty text. Termination at position 0
    // relies on KeyedText's zero-initialised buffer.
    explicit TextBuilder(KeyedText& out) : out_(out) { out_.length = 0; }

    void format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // room excludes the terminator, so vsnprintf gets room + 1 bytes. n is the untruncated
        // length, so min(n, room) is what actually landed. With length 1020, formatting "12345"
        // writes "123" and brings the length to 1023.
        const int room = KeyedText::limit - out_.length;
        // Once the buffer is full, every later format call writes nothing, without any signal.
        if (room <= 0) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_.text + out_.length, room + 1, format, args);
        va_end(args);
        // A negative n, which vsnprintf returns on an encoding error, leaves the length unchanged.
        if (n > 0) out_.length += std::min(n, room);
    }
    void append(std::string_view text) {
        // Appends are clamped to the same limit. The terminator is then written by hand, because
        // copy_n does not add one.
        const int n = std::min<int>(static_cast<int>(text.size()), KeyedText::limit - out_.length);
        std::copy_n(text.data(), n, out_.text + out_.length);
        out_.length += n;
        out_.text[out_.length] = '\0';
    }

private:
    KeyedText& out_;
};

// The cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
long long as_int(double v) { return static_cast<long long>(v); }

void write_list(TextBuilder& out, std::span<const double> list, const char* absent) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out.append(",");
        // The marker depends on the list type. With items {1, absent, 3}, number_list writes
        // "1,,3" and gears writes "1,-,3".
        if (is_absent_number(list[i]))
            out.append(absent);
        else
            out.format("%lld", as_int(list[i]));
    }
}

// The list's i-th element as an integer, 0 past its end.
int element(std::span<const double> list, std::size_t i) { return i < list.size() ? static_cast<int>(list[i]) : 0; }

}  // namespace

KeyedText keyed_text(ValueType type, const Value& value) {
    KeyedText result;
    TextBuilder out(result);
    const std::span<const double> list = value.list();
    switch (type) {
        case ValueType::count:
        case ValueType::optional_count:
        case ValueType::position: out.format("%lld", static_cast<long long>(value.integer())); break;
        // Written as lowercase hex without a prefix, so 255 gives "ff".
        case ValueType::count_hex: out.format("%x", static_cast<unsigned>(value.integer())); break;
        case ValueType::time_ms:
        case ValueType::time_ms_or_zero_absent:
            // Written as the game stores it, read as signed: an absent race
            // time 0xC0000000 is -1073741824.
            out.format("%d", static_cast<int32_t>(static_cast<uint32_t>(value.integer())));
            break;
        case ValueType::decimal0: out.format("%.0f", value.real()); break;
        case ValueType::decimal1: out.format("%.1f", value.real()); break;
        case ValueType::decimal2: out.format("%.2f", value.real()); break;
        case ValueType::decimal3: out.format("%.3f", value.real()); break;
        case ValueType::flag: out.append(value.flag() ? "yes" : "no"); break;
        case ValueType::text: out.append(value.text()); break;
        case ValueType::checksum:
            // Padded to eight lowercase hex digits with a trailing h, so 0x1A2B gives "00001a2bh".
            out.format("%08lxh", static_cast<unsigned long>(static_cast<uint32_t>(value.integer())));
            break;
        case ValueType::number_list: write_list(out, list, ""); break;
        case ValueType::gears: write_list(out, list, "-"); break;
        case ValueType::advanced_setup:
            // The first six elements are printed as integers and the seventh with one decimal. Any
            // element past the list's end prints as 0.
            out.format("%02d/%d/%d/%02d/%02d/%04d/%03.1f", element(list, 0), element(list, 1), element(list, 2),
                       element(list, 3), element(list, 4), element(list, 5), list.size() > 6 ? list[6] : 0.0);
            break;
        case ValueType::start_time:
            // Element 0 is printed as a year offset from 1900, followed by elements 2 and 1. The
            // list {123, 4, 5, 9, 7, 3} gives " 5-04-2023  9:07:03", with the day and hour padded
            // by spaces.
            out.format("%2d-%02d-%04d %2d:%02d:%02d", element(list, 2), element(list, 1), element(list, 0) + 1900,
                       element(list, 3), element(list, 4), element(list, 5));
            break;
        case ValueType::undeclared:
            // No declared form: the value's own natural text.
            switch (value.kind()) {
                case Value::Kind::integer: out.format("%lld", static_cast<long long>(value.integer())); break;
                case Value::Kind::real: out.format("%g", value.real()); break;
                case Value::Kind::flag: out.append(value.flag() ? "yes" : "no"); break;
                case Value::Kind::text: out.append(value.text()); break;
                case Value::Kind::list: write_list(out, list, "-"); break;
            }
            break;
    }
    return result;
}

}  // namespace quelbix
