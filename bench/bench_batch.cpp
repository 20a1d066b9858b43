// A league organiser's batch: the console's per-file path over 1,000 built
// files of every version, most with extended logs, measured beside the I/O
// floor (reading the files) and loading alone (read, verify, expand, locate
// the log). Reports files per second and MB per second of input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_driver.h"
#include "container/game_file.h"
#include "sample_files.h"

namespace {

namespace fs = std::filesystem;

struct Batch {
    std::vector<std::string> paths;
    int64_t bytes = 0;
};

const Batch& batch() {
    static const Batch b = [] {
        Batch out;
        const fs::path dir = fs::temp_directory_path() / "quelbix_bench_batch";
        fs::create_directories(dir);
        const auto samples = quelbix::builder::sample_files();
        for (int i = 0; i < 1000; ++i) {
            const auto& sample = samples[static_cast<std::size_t>(i) % samples.size()];
            const fs::path path = dir / (std::to_string(i) + "_" + sample.name);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(sample.bytes.data()), std::streamsize(sample.bytes.size()));
            out.paths.push_back(path.string());
            out.bytes += int64_t(sample.bytes.size());
        }
        return out;
    }();
    return b;
}

void count(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch().paths.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * batch().bytes);
}

void BM_Batch_ReadFilesOnly(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const std::string& path : batch().paths) {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
            }
            std::fclose(f);
        }
    }
    count(state);
}
BENCHMARK(BM_Batch_ReadFilesOnly)->Unit(benchmark::kMillisecond);

void BM_Batch_LoadOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : batch().paths) {
            const quelbix::LoadedFile loaded = quelbix::load_game_file(path);
            benchmark::DoNotOptimize(loaded.file.get());
        }
    }
    count(state);
}
BENCHMARK(BM_Batch_LoadOnly)->Unit(benchmark::kMillisecond);

// The console's run over the batch with `options` in front, output to /dev/null.
void run_batch(benchmark::State& state, std::vector<std::string> args) {
    args.insert(args.end(), batch().paths.begin(), batch().paths.end());
    std::FILE* null_out = std::fopen("/dev/null", "w");
    std::FILE* null_err = std::fopen("/dev/null", "w");
    for (auto _ : state) benchmark::DoNotOptimize(quelbix::console::run_console(args, null_out, null_err));
    std::fclose(null_out);
    std::fclose(null_err);
    count(state);
}

// The whole console run at verbosity 4 on one thread, in each output form:
// 0 text, 1 keyed, 2 JSON.
void BM_Batch_ConsoleReport(benchmark::State& state) {
    static const std::vector<std::string> form_options[] = {
        {"-v4", "-j1"}, {"-a", "-v4", "-j1"}, {"--json", "-v4", "-j1"}};
    run_batch(state, form_options[state.range(0)]);
}
BENCHMARK(BM_Batch_ConsoleReport)->Arg(0)->Arg(1)->Arg(2)->ArgName("form")->Unit(benchmark::kMillisecond);

// The whole console run at verbosity 4 in text on 1 or 2 threads (-jN),
// timed by the wall clock.
void BM_Batch_Threads(benchmark::State& state) { run_batch(state, {"-v4", "-j" + std::to_string(state.range(0))}); }
BENCHMARK(BM_Batch_Threads)->Arg(1)->Arg(2)->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
