// The view font as the settings store keeps it: the fields of a Windows
// logical-font record in one comma-separated value, and its mapping onto Qt
// fonts.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

namespace quelbixw {

struct ViewFontRecord {
    int32_t height = 0;  // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  // 0 default, 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strike_out = 0;
    uint8_t char_set = 0;
    uint8_t out_precision = 0;
    uint8_t clip_precision = 0;
    uint8_t quality = 0;
    uint8_t pitch_and_family = 0;  // low two bits pitch, high nibble family
    QString face;                  // at most face_name_limit characters

    bool operator==(const ViewFontRecord&) const = default;
};

inline constexpr char view_font_group_key[] = "Settings/ViewFont";
inline constexpr char default_view_font[] = "-17,0,0,0,400,0,0,0,0,1,2,1,49,Courier";
// Values this long or longer are not read.
constexpr int view_font_value_limit = 512;
constexpr int face_name_limit = 31;

// Reads the 14 fields "h,w,esc,orient,weight,italic,underline,strike,charset,
// outprec,clipprec,quality,pitchfamily,face"; the face is everything after
// the thirteenth comma, so a name with blanks comes back whole. None when
// the value is too long or a field is missing.
std::optional<ViewFontRecord> parse_view_font(const QString& value);
QString format_view_font(const ViewFontRecord& record);

// The font the record describes; none when no font can be made from it
// (weight outside 0..1000, height or width beyond max_font_pixels).
std::optional<QFont> font_from_record(const ViewFontRecord& record);
constexpr int max_font_pixels = 16384;

// The font as the font dialog should start on it: the family and style the
// system draws it with. A face the system stands in for ("Courier") would
// otherwise open the dialog on the stand-in's first style, often "Oblique",
// and OK without a change would make the report italic.
QFont dialog_font(const QFont& font);

// The record of a font chosen in the font dialog.
ViewFontRecord record_from_font(const QFont& font, double logical_dpi);

}  // namespace quelbixw
