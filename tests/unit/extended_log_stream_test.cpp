// The walk over the log's record stream: damage messages, records that run
// past the data, column header lines, the summary's order and when the
// summary is written at all.
#include <gtest/gtest.h>

#include "extended_log_fixture.h"
#include "log/car_summaries.h"
#include "log/log_records.h"
#include "report/log_report.h"

namespace quelbix::testing {
namespace {

// The check passes when the part occurs anywhere in the text, and on failure it prints the whole
// text so the full report shows; EXPECT_LACKS below is the same test turned round.
#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)
#define EXPECT_LACKS(text, part) EXPECT_EQ((text).find(part), std::string::npos) << (text)

// Builds a lap record from the lap byte, car byte and session time, with a lap time of 90000 ms by
// default, which the reports show as 1:30.000.
std::vector<uint8_t> lap(uint8_t lap_byte, uint8_t car, uint32_t session_time, uint32_t lap_time = 90000) {
    return b::lap_record({.lap = lap_byte, .car = car, .session_time = session_time, .lap_time = lap_time});
}

// Gives size bytes that all hold value, used to pad a stream out to an exact length.
std::vector<uint8_t> filler(std::size_t size, uint8_t value = 0) { return std::vector<uint8_t>(size, value); }

// Types 1 to 6 have fixed sizes and types 0 and 7 have none. A value above a byte also gives 0
// rather than the size of its low byte: 0x104 would otherwise read as type 4 and give 73.
TEST(LogRecordSize, KnownTypesOnly) {
    const int expected[] = {0, 52, 68, 39, 73, 22, 20, 0};
    for (unsigned type = 0; type < 8; ++type) EXPECT_EQ(record_size(type), expected[type]) << type;
    EXPECT_EQ(record_size(255), 0);
    EXPECT_EQ(record_size(0x104), 0);
}

TEST(LogStream, DamageEndsTheWalkAndTheSummaryFollows) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> records;
        const char* expected;
    };
    // Two 73-byte lap records take 146 bytes, then comes a byte of type 9 and filler up to 500
    // bytes. The walk stops at the type byte, so the message says 146 of 500, and the summary
    // still lists both cars read before it.
    std::vector<std::vector<uint8_t>> unknown = {lap(2, 1, 1000), lap(2, 2, 1001), {9}};
    // 147 counts the two lap records and the type byte, so the stream is exactly 500 bytes long.
    unknown.push_back(filler(500 - 147, 0xEE));
    // 15 pit-out and 5 crash records fill 430 bytes; the lap record behind
    // them runs 3 bytes into the trailer.
    std::vector<std::vector<uint8_t>> short_stream;
    for (int i = 0; i < 15; ++i) short_stream.push_back(b::pit_out_record({}));
    for (int i = 0; i < 5; ++i) short_stream.push_back(b::crash_record({}));
    std::vector<uint8_t> cut = lap(4, 3, 5000);
    // 430 bytes plus the 70 kept here make the 500-byte stream, but the record's own size is 73,
    // hence 503 of 500. Its bytes end inside the trailer, so car 3 is still counted and appears in
    // the summary with lap byte 4 shown as LN 3.
    cut.resize(70);
    short_stream.push_back(cut);
    // A type byte of 0 gives a message without byte counts, and the lap record behind it is never
    // read, so the summary is empty.
    const Case cases[] = {
        {"zero type", {{0}, lap(1, 1, 1000)}, "*** invalid record type\nSummary:\n"},
        {"unknown type", unknown,
         "*** unknown record type 9 (146 bytes of 500 processed)\nSummary:\n"
         "Driver             Car LN RP FP Fuel   Split1   Split2 Fast_Lap Session_Time PS\n"
         "Aron Vestergaard     1  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.000s  0\n"
         "Lio Marchetti        2  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.001s  0\n"},
        {"record into the trailer", short_stream,
         "*** incorrect buffer size (503 bytes of 500 processed)\nSummary:\n"
         "Driver             Car LN RP FP Fuel   Split1   Split2 Fast_Lap Session_Time PS\n"
         "Tomasz Rehberg       3  3  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m05.000s  0\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file;
        for (const auto& r : c.records) log_file.add(r);
        // At verbosity 1 no record rows are written, only the message and the summary.
        EXPECT_EQ(log_report(log_file, 1), c.expected) << c.name;
    }
}

TEST(LogStream, RecordPastTheEndOfTheDataIsNotRead) {
    // A stream of 20 bytes that starts a lap record: 41 of its bytes would
    // lie behind the trailer.
    LogFile log_file;
    std::vector<uint8_t> start = lap(5, 0x41, 1000);
    // The record claims 73 bytes but the stream holds 20, so the message compares those two
    // numbers; no row is written and the summary stays empty.
    start.resize(20);
    log_file.add(start);
    const std::string out = log_report(log_file, 2);
    EXPECT_TRUE(
        out.ends_with("Random seed: 0,0,0,0,0,0\n"
                      "*** incorrect buffer size (73 bytes of 20 processed)\nSummary:\n"))
        << out;
    // With the keyed value 1 and no car read, the keyed form writes no statistics lines either.
    EXPECT_EQ(lines_starting(log_report(log_file, 1, 1), "vornak_stat"), "");
}

TEST(LogStream, DamageMessagesAreTextInKeyedModeToo) {
    LogFile log_file;
    // Type 7 has no fixed size, so it is an unknown type and not an invalid one, and nothing
    // before it was processed: 0 bytes of 1.
    log_file.add({7});
    const std::string out = log_report(log_file, 3, 1);
    EXPECT_CONTAINS(out, "vornak_session_loaded_valid: yes\n*** unknown record type 7 (0 bytes of 1 processed)\n");
}

TEST(LogStream, EmptyStreamOfASavedGame) {
    LogFile log_file;
    // An empty stream writes just the summary heading at verbosity 1, with no column header and no
    // rows, and nothing at all at verbosity 0.
    EXPECT_EQ(log_report(log_file, 1), "Summary:\n");
    EXPECT_EQ(log_report(log_file, 0), "");
}

// A header line starts the table and follows every crash row and every
// fixed record in the stream, but a lap row after a pit-out row continues.
TEST(LogColumnHeader, WrittenWhereTheTableChanges) {
    LogFile log_file(qualify);
    log_file.add(b::pit_out_record({.lap = 1, .car = 1, .session_time = 500}))
        .add(lap(2, 1, 1000))
        .add(lap(2, 2, 1100))
        .add(b::pit_out_record({.lap = 3, .car = 2, .session_time = 1200}))
        .add(lap(3, 2, 1300))
        .add(b::crash_record({.lap = 3, .car = 1, .session_time = 1400}))
        .add(lap(4, 2, 1500));
    // A 68-byte record of type 2 with every other byte zero writes no row of its own, but the lap
    // row after it gets a fresh header line.
    std::vector<uint8_t> track(68);
    track[0] = 2;
    log_file.add(track).add(lap(5, 2, 1600));
    const char* header = "Driver             Car LN RP FP Fuel   Split1   Split2 Lap_Time Session_Time\n";
    const std::string expected =
        std::string() +
        "Aron Vestergaard     1  0  0  0  0.0 Pit Out                    0h00m00.500s\n"
        "Aron Vestergaard     1  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.000s\n"
        "Lio Marchetti        2  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.100s\n"
        "Lio Marchetti        2  2  0  0  0.0 Pit Out                    0h00m01.200s\n"
        "Lio Marchetti        2  2  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.300s\n"
        "Aron Vestergaard     1  3  0  0 Crash                           0h00m01.400s\n" +
        header + "Lio Marchetti        2  3  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.500s\n" + header +
        "Lio Marchetti        2  4  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.600s\n"
        "Summary:\n"
        "Driver             Car LN RP FP Fuel   Split1   Split2 Fast_Lap Session_Time PS\n"
        "Lio Marchetti        2  4  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.600s  0\n"
        "Aron Vestergaard     1  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.000s  0\n";
    const std::string out = log_report(log_file, 2);
    // The report is compared from the first driver name on, which skips the preamble and the
    // opening header. In the expected text Lio Marchetti leads the summary with 4 laps against 1,
    // and the crash row does not count toward Aron Vestergaard's LN.
    EXPECT_EQ(out.substr(out.find("Aron Vestergaard")), expected);
}

TEST(LogColumnHeader, StreamStartingWithALapRowStartsWithAHeader) {
    LogFile log_file;
    log_file.add(lap(1, 1, 1000));
    const std::string out = log_report(log_file, 2);
    // The opening header comes straight after the random seed line when the first row is a lap
    // row.
    EXPECT_CONTAINS(out, "Random seed: 0,0,0,0,0,0\nDriver             Car LN");
}

TEST(LogSummary, ClassificationOrder) {
    LogFile log_file;
    // Car 3 ran most laps; cars 5 and 4 share lap 3, car 5 finishing it
    // first; cars 6 and 7 are equal in both and keep their id order.
    log_file.add(lap(3, 4, 30000))
        .add(lap(3, 5, 29000))
        .add(lap(4, 3, 40000))
        .add(lap(2, 7, 20000))
        .add(lap(2, 6, 20000));
    log_file.add(lap(0x81, 8, 1));  // the whole lap byte counts: bit 7 puts it first
    const std::string out = log_report(log_file, 1);
    // Each name must be found later in the text than the one before, which puts the six summary
    // entries in exactly this order.
    std::size_t previous = 0;
    for (const char* name :
         {"Sven Ekholm", "Tomasz Rehberg", "Jules Armand", "Kai Lindqvist", "Pedro Salvatierra", "Niall O'Brannon"}) {
        const std::size_t at = out.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, previous) << name << " out of order in\n" << out;
        previous = at;
    }
}

TEST(LogSummary, UnusedCarByteAndCarIdZeroLeaveNoEntry) {
    LogFile log_file;
    // Car bytes 0xFF and 0x40 still get rows, but neither gets a summary entry. Both raw values,
    // 255 and 64, appear in the single message line.
    log_file.add(lap(2, 0xFF, 1000)).add(lap(2, 0x40, 1100));
    const std::string out = log_report(log_file, 2);
    EXPECT_CONTAINS(out,
                    "Car LN RP FP Fuel   Split1   Split2 Lap_Time Session_Time\n"
                    "% 0  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.000s\n"
                    "% 0  1  0  0  0.0 0:00.000 0:00.000 1:30.000 0h00m01.100s\n"
                    "*** invalid car id 255 (64)\n"
                    "Summary:\n");
    // Nothing follows the summary heading, so no summary row was written.
    EXPECT_TRUE(out.ends_with("Summary:\n")) << out;
    // The message belongs to the text report only.
    EXPECT_LACKS(log_report(log_file, 2, 1), "invalid car id");
    // The keyed value 2 writes only damage messages, and an invalid car id is not one, so the
    // output is empty.
    EXPECT_EQ(log_report(log_file, 2, 2), "");
}

TEST(LogSummary, HotlapTextHasNoSummaryButKeyedHas) {
    LogFile log_file;
    log_file.hotlap().add(b::lap_record({.lap = 1, .car = 0x41, .lap_time = 83456}));
    // Hotlap logs write no summary in the text form, even at verbosity 4, while the keyed form
    // still gives the lap's time as the fast lap time.
    EXPECT_LACKS(log_report(log_file, 4), "Summary:");
    EXPECT_CONTAINS(log_report(log_file, 4, 1), "vornak_stat_fast_laptime: 83456\n");
}

TEST(LogSummary, NothingAtVerbosityZeroInEitherMode) {
    LogFile log_file;
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 83456}));
    EXPECT_EQ(log_report(log_file, 0), "");
    EXPECT_EQ(lines_starting(log_report(log_file, 0, 1), "vornak_stat"), "");
    // Statistics appear from verbosity 1 on.
    EXPECT_NE(lines_starting(log_report(log_file, 1, 1), "vornak_stat"), "");
}

TEST(LogSummary, VerbosityCountsItsLowByteOnly) {
    LogFile log_file;
    log_file.add(lap(2, 1, 1000));
    // Only the low byte of the verbosity counts: 256 acts as 0 and 259 as 3.
    EXPECT_EQ(log_report(log_file, 256), "");
    EXPECT_EQ(log_report(log_file, 259), log_report(log_file, 3));
}

TEST(LogStream, StateIsResetForEachReport) {
    LogFile log_file;
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 83456, .flags = 2}));
    GameFilePtr file = log_file.load();
    ASSERT_TRUE(file);
    const std::string first = log_report(*file, 1, 1);
    // A count kept from the first report would show up as a difference here. The single lap with
    // flags 2 must give exactly one pit stop each time.
    EXPECT_EQ(log_report(*file, 1, 1), first);
    EXPECT_CONTAINS(first, "vornak_stat_numpitstops: 1\n");
}

// Streams of random bytes shaped like records, some cut short: every mode
// and verbosity reports them to the end, and a keyed value other than 0 or 1
// leaves nothing but the damage messages.
TEST(LogStream, RandomStreamsAreReportedWithoutFault) {
    // A fixed seed makes every run build the same streams, so a failing round can be repeated.
    uint32_t seed = 20240611;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The high 16 bits of the 32-bit state are returned.
        return seed >> 16;
    };
    for (int round = 0; round < 30; ++round) {
        // Odd rounds are races and even rounds are qualifying.
        LogFile log_file(round % 2 ? race : qualify);
        const int records = static_cast<int>(next() % 40);
        for (int i = 0; i < records; ++i) {
            // One type in 16 is a whole random byte, usually with no fixed size, and the rest are
            // the known types 1 to 6.
            const uint8_t type = static_cast<uint8_t>(next() % 16 == 0 ? next() : 1 + next() % 6);
            // Types with no fixed size get 1 to 80 random bytes.
            std::size_t size = record_size(type) ? record_size(type) : 1 + next() % 80;
            // One record in 20 is cut below its size, down to possibly 0 bytes, which is why the
            // type byte is written only when size is nonzero.
            if (next() % 20 == 0) size = next() % size;
            std::vector<uint8_t> bytes(size);
            for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(next());
            if (size) bytes[0] = type;
            log_file.add(bytes);
        }
        GameFilePtr file = log_file.load();
        ASSERT_TRUE(file);
        for (const int verbosity : {0, 1, 2, 3, 4, 255}) {
            report_of(*file, verbosity, 0);
            report_of(*file, verbosity, 1);
            const std::string silent = report_of(*file, verbosity, 2);
            // lines_starting keeps only the lines with the prefix, so it equals the whole output
            // only when every line is a damage message, or when the output is empty.
            EXPECT_EQ(lines_starting(silent, "*** "), silent) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace quelbix::testing
