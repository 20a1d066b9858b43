/*
 * Converts the stored view font between three forms: its text value, a ViewFontRecord of
 * logical-font fields, and a QFont. parse_view_font and format_view_font handle the text, which is
 * thirteen integers, each ended by a comma, and then the face name. Loading runs parse_view_font
 * and then font_from_record. Saving runs record_from_font and then format_view_font. dialog_font
 * sets a QFont to what the system draws before the font dialog shows it.
 */
#include "view_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quelbixw {
namespace {

// The number of integers before the face name: five whole fields and eight byte fields.
constexpr int integer_fields = 13;

// One "%d" of a scan: blanks, an optional sign, at least one digit. Values
// beyond the int range stop at its ends.
bool scan_int(const QString& s, qsizetype& pos, int32_t& out) {
    while (pos < s.size() && s[pos].isSpace()) ++pos;
    bool negative = false;
    // A sign with no digits after it still fails, because digits_start is set after the sign.
    if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) negative = s[pos++] == u'-';
    const qsizetype digits_start = pos;
    int64_t value = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        // Digits are no longer added once the value passes INT32_MAX, so the int64 cannot
        // overflow, but the rest are still read. For example, "-5000000000" clamps to INT32_MIN.
        if (value <= INT32_MAX) value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
    }
    if (pos == digits_start) return false;
    if (negative) value = -value;
    out = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// Pitch bits equal to 1 mean fixed pitch. Bits 0, 2 and 3 do not.
bool is_fixed_pitch(const ViewFontRecord& r) { return (r.pitch_and_family & 0x03) == 1; }

QFont::StyleHint style_hint(uint8_t pitch_and_family) {
    // The low nibble is masked off. The default value's 49 (0x31) gives TypeWriter here, and its
    // low bits 1 make it fixed pitch.
    switch (pitch_and_family & 0xF0) {
        case 0x10: return QFont::Serif;
        case 0x20: return QFont::SansSerif;
        case 0x30: return QFont::TypeWriter;
        case 0x40: return QFont::Cursive;
        case 0x50: return QFont::Fantasy;
        default: return QFont::AnyStyle;
    }
}

uint8_t family_bits(const QFont& font, bool fixed) {
    switch (font.styleHint()) {
        case QFont::Serif: return 0x10;
        case QFont::SansSerif: return 0x20;
        case QFont::TypeWriter:
        case QFont::Monospace: return 0x30;
        case QFont::Cursive: return 0x40;
        case QFont::Fantasy: return 0x50;
        // Both TypeWriter and Monospace map to 0x30. Any other hint gets 0x30 only when the font
        // is fixed pitch.
        default: return fixed ? 0x30 : 0x00;
    }
}

}  // namespace

std::optional<ViewFontRecord> parse_view_font(const QString& value) {
    if (value.size() >= view_font_value_limit) return std::nullopt;
    int32_t fields[integer_fields];
    qsizetype pos = 0;
    for (int32_t& field : fields) {
        if (!scan_int(value, pos, field)) return std::nullopt;
        // Blanks may only come before a number. "1 ,2" fails because the comma must follow the
        // last digit directly.
        if (pos >= value.size() || value[pos] != u',') return std::nullopt;
        ++pos;
    }
    while (pos < value.size() && value[pos].isSpace()) ++pos;
    // Leading blanks of the face are skipped, and a face that is empty or all blank rejects the
    // whole value.
    if (pos >= value.size()) return std::nullopt;

    ViewFontRecord r;
    r.height = fields[0];
    r.width = fields[1];
    r.escapement = fields[2];
    r.orientation = fields[3];
    r.weight = fields[4];
    uint8_t* bytes[] = {&r.italic,        &r.underline,      &r.strike_out, &r.char_set,
                        &r.out_precision, &r.clip_precision, &r.quality,    &r.pitch_and_family};
    // Only the low byte is kept, so 257 is stored as 1.
    for (int i = 0; i < 8; ++i) *bytes[i] = static_cast<uint8_t>(fields[5 + i] & 0xFF);
    // Characters past face_name_limit are dropped, commas included.
    r.face = value.mid(pos, face_name_limit);
    return r;
}

QString format_view_font(const ViewFontRecord& r) {
    QStringList fields;
    // Parsing this output gives back the same record whenever the face is not empty, has no
    // leading blank and fits in face_name_limit.
    for (const int32_t v : {r.height, r.width, r.escapement, r.orientation, r.weight}) fields << QString::number(v);
    for (const uint8_t v : {r.italic, r.underline, r.strike_out, r.char_set, r.out_precision, r.clip_precision,
                            r.quality, r.pitch_and_family})
        fields << QString::number(v);
    fields << r.face;
    return fields.join(u',');
}

std::optional<QFont> font_from_record(const ViewFontRecord& r) {
    if (r.weight < 0 || r.weight > 1000) return std::nullopt;
    // Widened before llabs, so an INT32_MIN height does not overflow.
    const int64_t height = std::llabs(static_cast<int64_t>(r.height));
    if (height > max_font_pixels || std::llabs(static_cast<int64_t>(r.width)) > max_font_pixels) return std::nullopt;

    QFont font(r.face);
    const bool fixed = is_fixed_pitch(r);
    font.setStyleHint(style_hint(r.pitch_and_family));
    font.setFixedPitch(fixed);
    // A fixed-pitch face the system lacks (and has no stand-in for, as it
    // has for Courier) becomes the system's monospace font.
    if (fixed && !QFontInfo(font).fixedPitch())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // A weight of 0 means default and becomes 400.
    font.setWeight(static_cast<QFont::Weight>(r.weight == 0 ? 400 : std::max(1, r.weight)));
    font.setItalic(r.italic != 0);
    font.setUnderline(r.underline != 0);
    font.setStrikeOut(r.strike_out != 0);
    // A negative height is the character height and is used as the pixel size directly. Zero
    // leaves the size as QFont chooses it.
    if (r.height < 0) {
        font.setPixelSize(static_cast<int>(height));
    } else if (r.height > 0) {
        // A positive height is the cell height, internal leading included.
        font.setPixelSize(static_cast<int>(height));
        const int cell = QFontMetrics(font).height();
        // Scales by the measured cell height. Height 20 measuring a 23-pixel cell gives 20*20/23 ≈
        // 17.4, so 17 pixels.
        if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
    }
    return font;
}

QFont dialog_font(const QFont& font) {
    const QFontInfo drawn(font);
    QFont shown = font;
    // Takes the family and style name from QFontInfo, so a replaced face shows as the one actually
    // drawn.
    shown.setFamily(drawn.family());
    shown.setStyleName(drawn.styleName());
    return shown;
}

ViewFontRecord record_from_font(const QFont& font, double logical_dpi) {
    ViewFontRecord r;
    int pixels = font.pixelSize();
    // A font sized in points gets its pixels from the dpi: 10 pt at 96 dpi is 13.33, so 13.
    if (pixels <= 0) pixels = static_cast<int>(std::lround(font.pointSizeF() * logical_dpi / 72.0));
    // Stored negative so font_from_record reads it back as a character height.
    r.height = -std::clamp(pixels, 1, max_font_pixels);
    r.weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    r.italic = font.italic() ? 1 : 0;
    r.underline = font.underline() ? 1 : 0;
    r.strike_out = font.strikeOut() ? 1 : 0;
    r.out_precision = 3;
    r.clip_precision = 2;
    r.quality = 1;
    // Pitch comes from the font the system draws, not from the fixedPitch flag set on the QFont.
    const bool fixed = QFontInfo(font).fixedPitch();
    // Pitch bits are 1 for fixed and 2 otherwise, ORed with the family nibble. A fixed TypeWriter
    // font gives 0x31, which is 49.
    r.pitch_and_family = static_cast<uint8_t>(family_bits(font, fixed) | (fixed ? 1 : 2));
    r.face = font.family().left(face_name_limit);
    return r;
}

}  // namespace quelbixw
