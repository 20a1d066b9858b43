// The "ViewFont" value: reading, writing and the mapping onto Qt fonts.
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include "view_font.h"

using namespace quelbixw;

// Needed so that std::optional<ViewFontRecord> can be a QTest data column.
Q_DECLARE_METATYPE(std::optional<quelbixw::ViewFontRecord>)

namespace {

// The eight byte fields are given in the order they follow the weight in the text value: italic,
// underline, strike-out, character set, output and clip precision, quality, pitch and family.
ViewFontRecord record(int32_t height, int32_t weight, std::array<uint8_t, 8> bytes, const QString& face) {
    ViewFontRecord r;
    r.height = height;
    r.weight = weight;
    r.italic = bytes[0];
    r.underline = bytes[1];
    r.strike_out = bytes[2];
    r.char_set = bytes[3];
    r.out_precision = bytes[4];
    r.clip_precision = bytes[5];
    r.quality = bytes[6];
    r.pitch_and_family = bytes[7];
    r.face = face;
    return r;
}

}  // namespace

class ViewFontTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a text value and the record it must read as, or no record when the value is
    // refused.
    void reading_the_value_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<ViewFontRecord>>("expected");
        const std::optional<ViewFontRecord> none;
        QTest::newRow("default") << QString::fromLatin1(default_view_font)
                                 << std::optional(record(-17, 400, {0, 0, 0, 0, 1, 2, 1, 49}, "Courier"));
        QTest::newRow("face with blanks")
            << "-13,0,0,0,700,1,0,0,0,3,2,1,49,DejaVu Sans Mono"
            << std::optional(record(-13, 700, {1, 0, 0, 0, 3, 2, 1, 49}, "DejaVu Sans Mono"));
        QTest::newRow("blanks before the numbers and the face")
            << " -13, 0,0,0,400,0,0,0,0,3,2,1,49,  Noto Sans Mono"
            << std::optional(record(-13, 400, {0, 0, 0, 0, 3, 2, 1, 49}, "Noto Sans Mono"));
        // Byte fields keep only their low byte: 257 becomes 1 and 305 becomes 305 − 256 = 49.
        QTest::newRow("byte fields keep their low byte")
            << "-17,0,0,0,400,257,0,0,0,1,2,1,305,Courier"
            << std::optional(record(-17, 400, {1, 0, 0, 0, 1, 2, 1, 49}, "Courier"));
        // A number below the int32 range is clamped to INT32_MIN rather than refused.
        QTest::newRow("numbers past the int range stop at its end")
            << "-99999999999,0,0,0,400,0,0,0,0,1,2,1,49,Courier"
            << std::optional(record(INT32_MIN, 400, {0, 0, 0, 0, 1, 2, 1, 49}, "Courier"));
        QTest::newRow("face cut to 31 characters")
            << "-17,0,0,0,400,0,0,0,0,1,2,1,49," + QString(40, u'F')
            << std::optional(record(-17, 400, {0, 0, 0, 0, 1, 2, 1, 49}, QString(31, u'F')));
        // Thirteen numbers with no face, or a face of blanks only, are refused.
        QTest::newRow("13 fields") << "-17,0,0,0,400,0,0,0,0,1,2,1,49" << none;
        QTest::newRow("13 fields and a comma") << "-17,0,0,0,400,0,0,0,0,1,2,1,49,  " << none;
        QTest::newRow("letters in a number") << "-17,0,0,0,4x0,0,0,0,0,1,2,1,49,Courier" << none;
        QTest::newRow("empty") << QString() << none;
        const QString long_prefix = "-17,0,0,0,400,0,0,0,0,1,2,1,49,";
        // 511 characters in all is still read, with the face cut to 31; one more character refuses
        // the whole value.
        QTest::newRow("511 characters") << long_prefix + QString(511 - long_prefix.size(), u'F')
                                        << std::optional(
                                               record(-17, 400, {0, 0, 0, 0, 1, 2, 1, 49}, QString(31, u'F')));
        QTest::newRow("512 characters") << long_prefix + QString(512 - long_prefix.size(), u'F') << none;
    }
    void reading_the_value() {
        QFETCH(QString, value);
        QFETCH(std::optional<ViewFontRecord>, expected);
        QCOMPARE(parse_view_font(value), expected);
    }

    // Formatting a record read from each value must give the exact same text back.
    void written_values_read_back() {
        for (const QString& value :
             {QString::fromLatin1(default_view_font), QStringLiteral("-20,0,0,0,700,1,1,1,0,3,2,1,34,DejaVu Sans"),
              QStringLiteral("12,5,900,900,100,255,0,0,238,0,0,4,18,Noto Serif Display")}) {
            const std::optional<ViewFontRecord> r = parse_view_font(value);
            QVERIFY(r);
            QCOMPARE(format_view_font(*r), value);
        }
    }

    void the_record_maps_onto_a_qt_font() {
        // A height of −20 gives a 20-pixel font, 700 is Bold, and pitch and family 49 has low two
        // bits 1, which gives a fixed-pitch font.
        const auto font = font_from_record(record(-20, 700, {1, 1, 1, 0, 3, 2, 1, 49}, "DejaVu Sans Mono"));
        QVERIFY(font);
        QCOMPARE(font->pixelSize(), 20);
        QCOMPARE(font->weight(), QFont::Bold);
        QVERIFY(font->italic() && font->underline() && font->strikeOut() && font->fixedPitch());

        // Weight 0 gives a normal weight, and 34, whose low two bits are 2, gives a proportional
        // font with the sans-serif style hint.
        const auto normal = font_from_record(record(-11, 0, {0, 0, 0, 0, 0, 0, 0, 34}, "DejaVu Sans"));
        QVERIFY(normal);
        QCOMPARE(normal->weight(), QFont::Normal);
        QVERIFY(!normal->italic() && !normal->underline() && !normal->strikeOut() && !normal->fixedPitch());
        QCOMPARE(normal->styleHint(), QFont::SansSerif);
    }

    void a_missing_fixed_pitch_face_falls_back_to_the_system_monospace_font() {
        const QString face = QStringLiteral("No Such Face Anywhere");
        const auto fixed = font_from_record(record(-17, 400, {0, 0, 0, 0, 1, 2, 1, 49}, face));
        QVERIFY(fixed);
        const QString monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // Either the resolved font is fixed pitch or its family is the system's fixed font; in
        // both cases it is not the missing face.
        QVERIFY(QFontInfo(*fixed).fixedPitch() || fixed->family() == monospace);
        QVERIFY(QFontInfo(*fixed).family() != face);

        const auto courier = font_from_record(*parse_view_font(QString::fromLatin1(default_view_font)));
        QVERIFY(courier);
        QVERIFY(QFontInfo(*courier).fixedPitch() || courier->family() == monospace);
    }

    void no_font_from_records_outside_what_a_font_can_be() {
        // Weights outside 0–1000 and heights beyond max_font_pixels are refused; INT32_MIN, which
        // has no positive int32 counterpart, is refused too, while exactly max_font_pixels is
        // accepted.
        QVERIFY(!font_from_record(record(-17, 1001, {}, "Courier")));
        QVERIFY(!font_from_record(record(-17, -1, {}, "Courier")));
        QVERIFY(!font_from_record(record(-(max_font_pixels + 1), 400, {}, "Courier")));
        QVERIFY(!font_from_record(record(INT32_MIN, 400, {}, "Courier")));
        QVERIFY(font_from_record(record(-max_font_pixels, 400, {}, "Courier")));
    }

    void a_chosen_font_gives_the_record_it_is_stored_as() {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSize(12);
        font.setBold(true);
        font.setUnderline(true);
        // 12 points at 96 dots per inch is 12 × 96 / 72 = 16 pixels, stored as the negative height
        // −16.
        const ViewFontRecord r = record_from_font(font, 96);
        QCOMPARE(r.height, -16);
        QCOMPARE(r.weight, 700);
        QCOMPARE(r.underline, uint8_t(1));
        QCOMPARE(r.italic, uint8_t(0));
        QCOMPARE(r.face, QStringLiteral("DejaVu Sans Mono"));
        // Only checked where the font resolves to fixed pitch on this system.
        if (QFontInfo(font).fixedPitch()) QCOMPARE(r.pitch_and_family & 0x03, 1);
        // And comes back as the same font.
        const auto back = font_from_record(*parse_view_font(format_view_font(r)));
        QVERIFY(back);
        QCOMPARE(back->family(), font.family());
        QCOMPARE(back->pixelSize(), 16);
        QCOMPARE(back->weight(), QFont::Bold);
    }
};

// Creates the QApplication and runs every private slot; a slot ending in _data supplies the rows
// for the slot of the same name.
QTEST_MAIN(ViewFontTest)
#include "view_font_test.moc"
