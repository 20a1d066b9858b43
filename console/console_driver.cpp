#include "console_driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "command_line.h"
#include "container/system_error.h"
#include "file_report.h"
#include "keyed_framing.h"
#include "round/results.h"
#include "round/round_files.h"
#include "round/rules.h"
#include "option_help.h"
#include "values/shown_text.h"
#include "ordered_pool.h"
#include "quelbix_version.h"

namespace quelbix::console {
namespace {

// The build date as "Mmm dd yyyy", day right-aligned.
std::string banner() {
    return std::string("Quelbix ") + program_version +
           " " __DATE__ " by the Quelbix developers, https://quelbix.example.org\n";
}
constexpr const char* usage = "Usage: Quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] <file> [<file> ...]\n";

void write(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Flushes standard output, keeping the reason of the first failed write.
struct OutputFlush {
    std::FILE* out;
    int error = 0;
    void operator()() {
        if (std::fflush(out) != 0 && error == 0) error = errno;
    }
};

// Writes one file's output; its error line follows its header even when
// both streams go to one terminal or file.
void write_file_output(const FileOutput& file, OutputFlush& flush, std::FILE* err) {
    write(flush.out, file.out);
    if (!file.err.empty()) {
        flush();
        write(err, file.err);
    }
}

// A file whose analysis failed in a way the core does not report (memory
// ran out while writing its output): the run goes on with the next file.
FileOutput report_file_safely(const std::string& name, const RunSettings& run) {
    try {
        return report_file(name, run);
    } catch (const std::exception& e) {
        return failed_file_output(name, run, e.what());
    }
}

// Exit statuses beyond 0 (every file loaded and, with --check, passed).
constexpr int status_failed = 1;       // a file could not be loaded, or broke a rule
constexpr int status_usage = 2;        // wrong command line, rules, configuration or results path: nothing analysed
constexpr int status_not_written = 3;  // the results or standard output could not be written

// Ranks the round and writes its results; false (with the reason on
// standard error) when they could not be written.
bool write_results(const ConsoleOptions& options, const Rules& rules, const std::vector<RoundEntry>& round,
                   std::FILE* err) {
    const RoundRanking ranking = rank_round(rules, round);
    const std::string text = results_in(*results_format_of(options.results_path), ranking);
    const std::string error = write_file_atomically(options.results_path, text);
    if (error.empty()) return true;
    write(err, "quelbix: " + error + "\n");
    return false;
}

// Arguments read as options that also name files: said on standard error,
// since such a file is never analysed.
void warn_of_option_files(const ConsoleOptions& options, std::FILE* err) {
    for (const std::string& arg : options.option_arguments) {
        struct stat info;
        if (::stat(arg.c_str(), &info) != 0) continue;
        const std::string shown = shown_file_name(arg);
        write(err, "quelbix: warning: '" + shown + "' is read as an option, not as a file; to analyse it, name it ./" +
                       shown + " or put it after --\n");
    }
}

// Whatever standard output was given all arrived: false, with the reason on
// standard error, when a write failed (a full disk, a closed pipe).
bool flushed(OutputFlush& flush, std::FILE* err) {
    flush();
    if (flush.error == 0 && !std::ferror(flush.out)) return true;
    write(err, "quelbix: could not write to standard output" +
                   (flush.error != 0 ? ": " + system_error_text(flush.error) : std::string()) + "\n");
    return false;
}

// The files a round reads: its results must replace none of them.
std::vector<RoundInput> round_inputs(const ConsoleOptions& options) {
    std::vector<RoundInput> inputs;
    for (const std::string& file : options.files) inputs.push_back({file, "game file"});
    inputs.push_back({options.rules_path, "rules file"});
    if (!options.config_path.empty()) inputs.push_back({options.config_path, "keyed configuration file"});
    return inputs;
}

// Everything refused before any file is analysed: the rules file, the
// keyed configuration file and the results path. Returns the reason, for
// standard error, or an empty text.
std::string refusal_before_analysis(const ConsoleOptions& options, std::optional<Rules>& rules) {
    if (!options.rules_path.empty()) {
        RulesReading reading = read_rules_file(options.rules_path);
        if (!reading.rules) return shown_file_name(reading.error) + "\n";
        rules = std::move(reading.rules);
    }
    if (options.keyed) {
        if (const std::string reason = keyed_framing_refusal(options.config_path); !reason.empty())
            return "quelbix: keyed configuration " + shown_file_name(options.config_path) + ": " + reason + "\n";
    }
    if (rules && !options.results_path.empty()) {
        if (const std::string error = check_results_path(options.results_path, round_inputs(options)); !error.empty())
            return "quelbix: " + shown_file_name(error) + "\n";
    }
    return {};
}

// A round judges each file once: later names of a file already named are
// left out, and said.
std::vector<std::string> round_files(const ConsoleOptions& options, std::FILE* err) {
    DistinctFiles distinct = distinct_files(options.files);
    for (const SameFile& same : distinct.left_out)
        write(err, "quelbix: '" + shown_file_name(same.name) + "' is the same file as '" + shown_file_name(same.first) +
                       "': judged once\n");
    return std::move(distinct.names);
}

// Files of the round that hold the same bytes: the results say so, and so
// does standard error.
void note_same_bytes(std::vector<RoundEntry>& round, const std::vector<std::string>& files, std::FILE* err) {
    mark_same_bytes(round, files);
    std::map<int, std::vector<std::string>> groups;
    for (const RoundEntry& e : round)
        if (e.same_bytes_group > 0) groups[e.same_bytes_group].push_back("'" + without_controls(e.file) + "'");
    for (const auto& [group, names] : groups) {
        std::string text = "quelbix: ";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        write(err, text + " hold the same bytes\n");
    }
}

int run_options(const ConsoleOptions& options, std::FILE* out, std::FILE* err, OutputFlush& flush) {
    if (!options.usage_error.empty()) {
        warn_of_option_files(options, err);
        write(err, usage_error_text(options.usage_error));
        return status_usage;
    }
    if (options.help || options.version) {
        write(out, options.help ? help_text() : version_text());
        return 0;
    }
    // A league's rules are read, and refused, before any file is analysed;
    // so are a keyed configuration file that is no regular file and a
    // results path that could not be written or would replace an input.
    std::optional<Rules> rules;
    if (!options.usage) {
        if (const std::string refusal = refusal_before_analysis(options, rules); !refusal.empty()) {
            write(err, refusal);
            return status_usage;
        }
    }
    write(err, banner());
    if (options.usage) {
        std::fputs(usage, err);
        return 0;
    }
    warn_of_option_files(options, err);
    if (options.verbosity >= 4 && options.jobs > thread_cap())
        write(err, "quelbix: " + shown_file_name(options.jobs_argument) + ": at most " + std::to_string(thread_cap()) +
                       " threads, four per core\n");
    const std::vector<std::string> files = rules ? round_files(options, err) : options.files;

    // The framing is read only for keyed output; plain text never uses it.
    const KeyedFraming framing = options.keyed ? read_keyed_framing(options.config_path) : KeyedFraming{};
    if (options.keyed) write(out, framing.output_start);
    const RunSettings run{options, framing, rules ? &*rules : nullptr};
    bool all_good = true;
    std::vector<RoundEntry> round;
    run_in_order(
        files.size(), thread_count(options.jobs, files.size()),
        [&](std::size_t i) { return report_file_safely(files[i], run); },
        [&](std::size_t, FileOutput& file) {
            write_file_output(file, flush, err);
            all_good &= file.loaded && (!file.round || file.round->allowed());
            if (file.round) round.push_back(std::move(*file.round));
        });
    if (options.keyed) write(out, framing.output_end);
    flush();
    if (rules) note_same_bytes(round, files, err);
    if (rules && !options.results_path.empty() && !write_results(options, *rules, round, err))
        return status_not_written;
    // A batch script must see that a file failed (or, with --check, broke a rule).
    return all_good ? 0 : status_failed;
}

}  // namespace

int run_console(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    OutputFlush flush{out};
    const int status = run_options(parse_command_line(args), out, err, flush);
    // Reports, verdicts and help texts alike must all have arrived.
    if (!flushed(flush, err)) return status_not_written;
    return status;
}

}  // namespace quelbix::console
