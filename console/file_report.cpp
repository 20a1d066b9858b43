#include "file_report.h"

#include <array>

#include "console_sink.h"
#include "container/game_file.h"
#include "league/check.h"
#include "output/json_report.h"
#include "report/report.h"

namespace quelbix::console {
namespace {

void write_file_header(std::string& out, const std::string& name, int keyed, const KeyedFraming& framing) {
    if (keyed) {
        out += framing.file_start;
        out += framing.value_prefix;
        out += "file";
        out += framing.value_separator;
        out += name;
        out += framing.value_suffix;
    } else {
        out += "\n*** " + name + ":\n";
    }
}

// "FILE: passed", or "FILE: FAILED" and one indented line per reason.
std::string verdict_text(const RoundEntry& entry) {
    if (entry.allowed()) return entry.file + ": passed\n";
    std::string text = entry.file + ": FAILED\n";
    if (!entry.loaded) text += "  " + entry.error + "\n";
    for (const BrokenRule& broken : entry.verdict.broken) text += broken_rule_line(broken);
    return text;
}

// A file's verdict against the rules, as text or with its JSON analysis.
void check_file_into(FileOutput& result, const std::string& name, GameFile* file, const char* message,
                     const RunSettings& run) {
    if (!file) {
        result.round = failed_round_entry(name, message);
        if (run.options.json) {
            Json object = failed_file_json(name, message);
            object["check"] = verdict_json(result.round->verdict);
            result.out = json_line(object);
        }
    } else {
        JsonAnalysis analysis = analyse_as_json(*file);
        Verdict verdict = check_file(*run.rules, analysis.members);
        if (run.options.json) {
            Json object = file_json(name, std::move(analysis));
            object["check"] = verdict_json(verdict);
            result.out = json_line(object);
            result.round = round_entry(name, *run.rules, object, std::move(verdict));
        } else {
            result.round = round_entry(name, *run.rules, analysis.members, std::move(verdict));
        }
    }
    if (!run.options.json) result.out = verdict_text(*result.round);
}

}  // namespace

FileOutput report_file(const std::string& name, const RunSettings& run) {
    const ConsoleOptions& options = run.options;
    FileOutput result;
    std::array<char, loader_message_size> message{};
    GameFilePtr file = load_game_file(name.c_str(), message.data());
    result.loaded = file != nullptr;
    if (run.rules) {
        check_file_into(result, name, file.get(), message.data(), run);
    } else if (options.json) {
        result.out = json_line(file ? file_json(name, analyse_as_json(*file)) : failed_file_json(name, message.data()));
    } else {
        write_file_header(result.out, name, options.keyed, run.framing);
        if (file) {
            ConsoleSink sink(result.out, run.framing);
            run_report(file.get(), options.verbosity, options.keyed, sink);
        }
        if (options.keyed) result.out += run.framing.file_end;
    }
    if (message[0] != '\0') result.err = std::string("*** ") + message.data() + "\n";
    return result;
}

}  // namespace quelbix::console
