/*
 * Turns the player's car setup in a loaded game file into the bytes of a standalone setup file,
 * names that file after the game file and its track, and writes it. The bytes are a short header,
 * then the setup copied from the game file, then two 16-bit checksums run over both.
 */
#include "document/car_setup_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

#include "container/checksum.h"
#include "state/player_setup.h"

namespace quelbixw {
namespace {

// Little-endian: 0x1234 is stored as 0x34 then 0x12.
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void put_u32(uint8_t* p, uint32_t v) {
    put_u16(p, static_cast<uint16_t>(v));
    put_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

const uint8_t* reported_car_setup(const quelbix::GameFile& file) {
    const std::optional<quelbix::PlayerSetup> setup = quelbix::player_setup(file);
    // Points into the loaded file's bytes, so it is valid only while the file is; nullptr when
    // player_setup finds no setup.
    return setup ? file.data + setup->position : nullptr;
}

std::array<uint8_t, car_setup_file_size> car_setup_file_bytes(const quelbix::GameFile& file) {
    std::array<uint8_t, car_setup_file_size> out{};
    const bool gp4 = file.version >= quelbix::gp4_100;
    put_u32(out.data(), gp4 ? quelbix::gp4_file_magic : quelbix::gp3_file_magic);
    out[4] = car_setup_file_type;
    out[5] = file.header[5];
    std::memcpy(out.data() + car_setup_header_size, reported_car_setup(file), car_setup_size);

    // Both sums run over the header and carry on over the setup; for GP4 versions the adjustments
    // are added, wrapping at 16 bits.
    uint16_t a = 0, b = 0;
    quelbix::game_checksum(out.data(), car_setup_header_size, a, b);
    quelbix::game_checksum(out.data() + car_setup_header_size, car_setup_size, a, b);
    if (gp4) {
        a = static_cast<uint16_t>(a + quelbix::gp4_checksum_adjust_a);
        b = static_cast<uint16_t>(b + quelbix::gp4_checksum_adjust_b);
    }
    // The two sums follow the setup, a then b, each little-endian.
    put_u16(out.data() + car_setup_header_size + car_setup_size, a);
    put_u16(out.data() + car_setup_header_size + car_setup_size + 2, b);
    return out;
}

// Only the low byte of the index counts. Tracks 0 to 25 map to a letter, e.g. 2 gives "csc" and
// 0x105 gives "csf", and 26 or more gives "cs_".
QString car_setup_extension(uint32_t track_index) {
    const unsigned track = track_index & 0xFF;
    const QChar letter = track < 26 ? QChar(u'a' + track) : QChar(u'_');
    return QStringLiteral("cs") + letter;
}

// The extension replaces the text after the last dot only when that dot follows the last slash.
// For example, "/saves/race1.sav" gives "/saves/race1.csc", while "/saves.old/race1" gets ".csc"
// appended.
QString proposed_car_setup_path(const QString& game_path, const QString& extension) {
    const qsizetype slash = game_path.lastIndexOf(u'/');
    const qsizetype dot = game_path.lastIndexOf(u'.');
    const QString stem = dot > slash ? game_path.left(dot) : game_path;
    return stem + u'.' + extension;
}

// QSaveFile replaces the target only on commit, so a failed write leaves any earlier file in
// place; a short write or a failed commit both fill in error.
bool write_car_setup_file(const QString& path, std::span<const uint8_t> bytes, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot create %1:\n%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit()) {
        error = QStringLiteral("An error occurred while writing %1:\n%2")
                    .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

}  // namespace quelbixw
