// Core throughput, side by side in one run: LZ expansion against zlib's
// inflate and memcpy of the same expanded bytes, the checksum, and the load
// plus report of a typical GP4 saved game.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "container/checksum.h"
#include "container/game_file.h"
#include "container/lz_expand.h"
#include "gamefile_builder.h"
#include "container/extended_log_trailer.h"
#include "report/report.h"
#include "sample_files.h"

namespace {

using namespace quelbix;

// A saved race of a full field: realistic mixture of zero runs, tables and
// car records.
const std::vector<uint8_t>& saved_race_file() {
    // Built once, on the first call, by copying the sample of that name; the result is an empty
    // vector if no built sample has that name.
    static const std::vector<uint8_t> file = [] {
        for (auto& sample : builder::sample_files())
            if (sample.name == "gp3_113_race_failure.rah") return sample.bytes;
        return std::vector<uint8_t>{};
    }();
    return file;
}

// Same once-only lookup as saved_race_file, for the sample that BM_LoadAndReportGp4SavedGame loads
// and reports.
const std::vector<uint8_t>& gp4_saved_game() {
    static const std::vector<uint8_t> file = [] {
        for (auto& sample : builder::sample_files())
            if (sample.name == "gp4_100_race_searched.cha") return sample.bytes;
        return std::vector<uint8_t>{};
    }();
    return file;
}

// One stream in three forms. lz is the packed input, expanded is its output, and deflated is that
// output recompressed by zlib. This lets the LZ, inflate and memcpy benchmarks all produce the
// same bytes and report the same byte counts.
struct Packed {
    std::vector<uint8_t> lz, expanded, deflated;
};

const Packed& packed() {
    static const Packed p = [] {
        Packed out;
        const std::vector<uint8_t>& file = saved_race_file();
        // The LZ stream is taken as the file's bytes from offset 32 up to, but not including, its
        // last 4 bytes.
        out.lz.assign(file.begin() + 32, file.end() - 4);
        // The first call passes a null output and uses only the returned length, to size the
        // buffer. The second call, on the next line, writes the expansion into that buffer.
        out.expanded.resize(static_cast<std::size_t>(lz_expand(out.lz.data(), nullptr, int64_t(out.lz.size()))));
        lz_expand(out.lz.data(), out.expanded.data(), int64_t(out.lz.size()));
        // compressBound gives zlib's worst-case output size for the buffer. compress2 then
        // overwrites `size` with the real compressed length, and the resize after it trims the
        // buffer to that length.
        uLongf size = compressBound(out.expanded.size());
        out.deflated.resize(size);
        compress2(out.deflated.data(), &size, out.expanded.data(), out.expanded.size(), Z_BEST_COMPRESSION);
        out.deflated.resize(size);
        return out;
    }();
    return p;
}

void BM_LzExpand(benchmark::State& state) {
    const Packed& p = packed();
    std::vector<uint8_t> out(p.expanded.size());
    for (auto _ : state) {
        // Each timed iteration pays for both passes, the sizing call and the filling call. Adding
        // n into the value passed to DoNotOptimize keeps the sizing call from being optimised
        // away.
        const int64_t n = lz_expand(p.lz.data(), nullptr, int64_t(p.lz.size()));
        benchmark::DoNotOptimize(lz_expand(p.lz.data(), out.data(), int64_t(p.lz.size())) + n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.expanded.size()));
}
BENCHMARK(BM_LzExpand);

void BM_ZlibInflate(benchmark::State& state) {
    const Packed& p = packed();
    std::vector<uint8_t> out(p.expanded.size());
    for (auto _ : state) {
        // Reset on each iteration, because uncompress overwrites `size` with the number of bytes
        // it wrote.
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, p.deflated.data(), p.deflated.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.expanded.size()));
}
BENCHMARK(BM_ZlibInflate);

void BM_Memcpy(benchmark::State& state) {
    const Packed& p = packed();
    std::vector<uint8_t> out(p.expanded.size());
    for (auto _ : state) {
        std::memcpy(out.data(), p.expanded.data(), out.size());
        // ClobberMemory forces the copied bytes to count as observed, so the compiler cannot drop
        // the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.expanded.size()));
}
BENCHMARK(BM_Memcpy);

void BM_GameChecksum(benchmark::State& state) {
    const Packed& p = packed();
    for (auto _ : state) {
        // game_checksum returns its two sums through a and b.
        uint16_t a = 0, b = 0;
        game_checksum(p.expanded.data(), int64_t(p.expanded.size()), a, b);
        benchmark::DoNotOptimize(a + b);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.expanded.size()));
}
BENCHMARK(BM_GameChecksum);

// The extended log's checksum runs over the whole game data of every file
// that carries a log.
void BM_LogChecksum(benchmark::State& state) {
    const Packed& p = packed();
    for (auto _ : state)
        benchmark::DoNotOptimize(log_checksum(p.expanded.data(), static_cast<int32_t>(p.expanded.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.expanded.size()));
}
BENCHMARK(BM_LogChecksum);

// Only adds up the lengths of what a report emits, so the report's formatting work is timed
// without any output I/O.
class NullSink : public ReportSink {
public:
    void text(std::string_view t) override { bytes += t.size(); }
    void value(std::string_view k, std::string_view v) override { bytes += k.size() + v.size(); }
    std::size_t bytes = 0;
};

// Read from memory, verify, expand, locate the log and report at verbosity 4.
void BM_LoadAndReportGp4SavedGame(benchmark::State& state) {
    const std::vector<uint8_t>& file = gp4_saved_game();
    NullSink sink;
    std::size_t expanded = 0;
    for (auto _ : state) {
        GameFilePtr game = load_game_file_from_memory(file).file;
        // Only the last iteration's value is kept; it feeds the expanded_KB counter.
        expanded = std::size_t(game->expanded_length);
        Report report(sink, ReportForm::text, 4);
        run_report(*game, report);
    }
    benchmark::DoNotOptimize(sink.bytes);
    // Both counters are plain sizes in KB, not rates.
    state.counters["expanded_KB"] = double(expanded) / 1024.0;
    state.counters["file_KB"] = double(file.size()) / 1024.0;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LoadAndReportGp4SavedGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
