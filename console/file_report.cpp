#include "file_report.h"

#include "console_sink.h"
#include "container/game_file.h"
#include "round/check.h"
#include "round/round.h"
#include "output/json_report.h"
#include "values/shown_text.h"
#include "report/report.h"

namespace quelbix::console {
namespace {

void write_file_header(std::string& out, const std::string& name, int keyed, const KeyedFraming& framing) {
    if (keyed) {
        out += framing.file_start;
        out += framing.value_prefix;
        out += "file";
        out += framing.value_separator;
        out += shown_file_name(name);
        out += framing.value_suffix;
    } else {
        out += "\n*** " + shown_file_name(name) + ":\n";
    }
}

// "FILE: passed", or "FILE: FAILED" and one indented line per reason. A
// file name holding a line feed must not forge a verdict line.
std::string verdict_text(const RoundEntry& entry) {
    const std::string file = without_controls(entry.file);
    if (entry.allowed()) return file + ": passed\n";
    std::string text = file + ": FAILED\n";
    if (!entry.loaded) text += "  " + without_controls(entry.error) + "\n";
    for (const BrokenRule& broken : entry.verdict.broken) text += broken_rule_line(broken);
    return text;
}

// A file's verdict against the rules, as text or with its JSON analysis.
void check_file_into(FileOutput& result, const std::string& name, const LoadedFile& loaded, const RunSettings& run) {
    JsonAnalysis analysis;
    result.round = judge_loaded_file(name, loaded, *run.rules, &analysis);
    result.loaded = result.round->loaded;
    if (!run.options.json) {
        result.out = verdict_text(*result.round);
        return;
    }
    Json object = result.loaded ? file_json(name, std::move(analysis)) : failed_file_json(name, result.round->error);
    object["check"] = verdict_json(result.round->verdict);
    result.out = json_line(object);
}

// The loader's message for standard error, its trailing line feeds kept
// (plain runs show them as the blank line they always gave).
std::string shown_message(std::string_view message) {
    std::size_t end = message.size();
    while (end > 0 && message[end - 1] == '\n') --end;
    return shown_file_name(message.substr(0, end)) + std::string(message.substr(end));
}

}  // namespace

FileOutput report_loaded_file(const std::string& name, const LoadedFile& loaded, const RunSettings& run) {
    const ConsoleOptions& options = run.options;
    FileOutput result;
    if (run.rules) {
        // Verdicts name their files on standard output; the message on
        // standard error names its file too, on one line.
        check_file_into(result, name, loaded, run);
        if (!result.round->error.empty())
            result.err = "*** " + shown_file_name(name) + ": " + without_controls(result.round->error) + "\n";
        return result;
    }
    const GameFile* file = loaded.file.get();
    result.loaded = file != nullptr;
    if (options.json) {
        result.out = json_line(file ? file_json(name, analyse_as_json(*file)) : failed_file_json(name, loaded.error));
    } else {
        write_file_header(result.out, name, options.keyed, run.framing);
        if (file) {
            ConsoleSink sink(result.out, run.framing);
            Report report(sink, options.keyed ? ReportForm::keyed : ReportForm::text, options.verbosity);
            run_report(*file, report);
        }
        if (options.keyed) result.out += run.framing.file_end;
    }
    if (!loaded.error.empty()) result.err = "*** " + shown_message(loaded.error) + "\n";
    return result;
}

FileOutput report_file(const std::string& name, const RunSettings& run) {
    return report_loaded_file(name, load_game_file(name), run);
}

FileOutput failed_file_output(const std::string& name, const RunSettings& run, const char* what) {
    FileOutput failed;
    // Named as every other line names a file: no control byte of the name
    // may start a forged line.
    failed.err = "*** " + shown_file_name(name) + ": " + what + "\n";
    if (run.rules) failed.round = failed_round_entry(name, what);
    return failed;
}

}  // namespace quelbix::console
