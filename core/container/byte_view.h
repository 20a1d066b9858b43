// Bounds-checked little-endian reads of game data. Game files come from
// strangers: every read of their bytes goes through here, and a value that
// lies (even partly) outside the bytes reads as 0.
#pragma once

#include <cstdint>

#include "values/shown_text.h"

namespace quelbix {

struct ByteView {
    const uint8_t* bytes = nullptr;
    int64_t size = 0;

    // True when the `width` bytes at `pos` lie inside the view; written so
    // that no position or width can overflow.
    bool contains(int64_t pos, int64_t width) const {
        return pos >= 0 && width >= 0 && pos <= size && width <= size - pos;
    }
    uint8_t u8(int64_t pos) const { return contains(pos, 1) ? bytes[pos] : 0; }
    uint16_t u16(int64_t pos) const {
        if (!contains(pos, 2)) return 0;
        return static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
    }
    uint32_t u32(int64_t pos) const {
        if (!contains(pos, 4)) return 0;
        const uint8_t* p = bytes + pos;
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    int32_t s32(int64_t pos) const { return static_cast<int32_t>(u32(pos)); }
    int8_t s8(int64_t pos) const { return static_cast<int8_t>(u8(pos)); }
};

// A name copied out of a fixed-size text field: up to its first zero byte,
// cut at the field's size and at the end of the data. Held by value so that
// reading names needs no heap.
struct FieldText {
    static constexpr int capacity = 63;
    char text[capacity + 1] = {};
    int length = 0;
    const char* c_str() const { return text; }
};

// A name as the text and keyed reports show it: a line feed in a driver's
// name must not start a forged line, nor an escape drive the terminal.
inline FieldText without_controls(FieldText name) {
    for (int i = 0; i < name.length; ++i)
        if (is_control_byte(static_cast<unsigned char>(name.text[i]))) name.text[i] = control_substitute;
    return name;
}

// A C string (a name from a table) as a field text, cut at the capacity.
inline FieldText field_text(const char* text) {
    FieldText name;
    while (name.length < FieldText::capacity && text[name.length] != '\0') {
        name.text[name.length] = text[name.length];
        ++name.length;
    }
    name.text[name.length] = '\0';
    return name;
}

inline FieldText field_text(const ByteView& view, int64_t pos, int field_size) {
    FieldText out;
    const int limit = field_size < FieldText::capacity ? field_size : FieldText::capacity;
    for (int i = 0; i < limit && view.contains(pos + i, 1); ++i) {
        const uint8_t c = view.bytes[pos + i];
        if (c == 0) break;
        out.text[out.length++] = static_cast<char>(c);
    }
    out.text[out.length] = '\0';
    return out;
}

}  // namespace quelbix
