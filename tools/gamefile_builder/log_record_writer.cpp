/*
 * Turns the named field structs into the extended log's byte layout. lap_record, pit_out_record
 * and crash_record each size a Bytes buffer, write the shared nine-byte head, then their own
 * fields at fixed offsets. The set_* functions instead write into the header, track and session
 * records owned by the ExtendedLog, leaving the bytes that object keeps itself.
 */
#include "log_record_writer.h"

namespace quelbix::builder {
namespace {

// The head shared by the stream's records: type, lap, car, RP, FP and the
// session time at 5.
void write_head(Bytes& r, uint8_t type, uint8_t lap, uint8_t car, uint8_t rp, uint8_t fp, uint32_t time) {
    // The head fills bytes 0 to 8 (time at 5 to 8), so every record's own fields start at offset 9
    // or later.
    r.u8(0, type).u8(1, lap).u8(2, car).u8(3, rp).u8(4, fp).u32(5, time);
}

}  // namespace

std::vector<uint8_t> lap_record(const LapFields& f) {
    // Fields end at min_speed (bytes 67-68). Bytes 29-30, 51-58 and 69-72 are not written here.
    Bytes r(73);
    write_head(r, 4, f.lap, f.car, f.rp, f.fp, f.session_time);
    r.u16(9, f.weight).u16(11, f.fuel);
    r.u32(13, f.split1).u32(17, f.split2).u32(21, f.lap_time);
    r.u32(25, f.flags).u32(31, f.counters);
    for (int i = 0; i < 4; ++i) r.u32(35 + 4 * i, f.tyre_wear[i]);
    r.u16(59, f.avg_percent).u16(61, f.max_percent).u16(63, f.slowmo);
    r.u16(65, f.max_speed).u16(67, f.min_speed);
    return r.vector();
}

std::vector<uint8_t> pit_out_record(const PitOutFields& f) {
    Bytes r(22);
    write_head(r, 5, f.lap, f.car, f.rp, f.fp, f.session_time);
    r.u16(9, f.weight).u16(11, f.fuel).u8(13, f.tyre_set);
    return r.vector();
}

std::vector<uint8_t> crash_record(const CrashFields& f) {
    // The segment goes at offset 10; byte 9 is not written.
    Bytes r(20);
    write_head(r, 6, f.lap, f.car, f.rp, f.fp, f.session_time);
    r.u16(10, f.segment);
    return r.vector();
}

void set_header(ExtendedLog& log, const HeaderFields& f) {
    Bytes& h = log.header();
    h.u8(3, f.addon_major).u8(4, f.addon_minor);
    // The six start bytes fill offsets 6 to 11, just before the checksums at 12.
    for (int i = 0; i < 6; ++i) h.u8(6 + i, f.start[i]);
    h.u32(12, f.init_checksum).u32(16, f.car_checksum).u32(20, f.damage_checksum).u32(24, f.cc_checksum);
    h.u32(28, f.pit_speed_raw).u8(32, f.settings).u8(41, f.free_practice_cars);
}

void set_track(ExtendedLog& log, const TrackFields& f) {
    Bytes& t = log.track();
    t.u8(1, f.number).u32(2, f.checksum).u8(8, f.flags).u32(12, f.frame_time);
    t.text(28, f.name, 40);
}

void set_session(ExtendedLog& log, const SessionFields& f) {
    Bytes& s = log.session();
    s.u32(1, f.flags).u32(5, f.failures);
    // The six 16-bit seeds take offsets 9 to 20, so the in-car setup byte follows at 21.
    for (int i = 0; i < 6; ++i) s.u16(9 + 2 * i, f.seed[i]);
    s.u8(21, f.incar_setup).u32(25, f.pitstop_ms);
}

}  // namespace quelbix::builder
