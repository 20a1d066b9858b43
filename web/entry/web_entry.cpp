/*
 * Serves the page's module: each call reads the page's options into the console's options, turns
 * the file's bytes, or the size of a file left unread, into a loaded file, and runs the console's
 * report on it with a built-in framing. The result becomes an Answer of JSON fields plus standard
 * output and error, which packed lays out as length-prefixed bytes. Bad options end a call before
 * anything else is done, and check reads its rules before judging any file.
 */
#include "web_entry.h"

#include <exception>
#include <optional>

#include "command_line.h"
#include "container/game_file.h"
#include "file_report.h"
#include "keyed_framing.h"
#include "output/json_values.h"
#include "quelbix_version.h"
#include "round/check.h"
#include "round/rules.h"
#include "values/shown_text.h"

namespace quelbix::web {
namespace {

using console::ConsoleOptions;
using console::FileOutput;
using console::KeyedFraming;
using console::RunSettings;

// Only the error field; both texts stay empty.
Answer refused(const std::string& why) { return {Json{{"error", why}}, {}, {}}; }

// The console's options for a form named by the page; empty `why` when
// the options were read.
struct PageOptions {
    ConsoleOptions console;
    std::string why;
};

// Parsing does not throw: text that is not JSON, or JSON that is not an object, is refused. Empty
// text keeps the console's defaults. verdicts, set by check, removes "keyed" from the allowed
// forms.
PageOptions read_options(std::string_view text, bool verdicts) {
    PageOptions read;
    if (text.empty()) return read;
    const Json options = Json::parse(text, nullptr, false);
    if (!options.is_object()) {
        read.why = "options: not a JSON object";
        return read;
    }
    if (const auto form = options.find("form"); form != options.end()) {
        // A form that is not a string counts as an empty name and is refused as unknown.
        const std::string name = form->is_string() ? form->get<std::string>() : std::string();
        if (name == "json")
            read.console.json = true;
        else if (name == "keyed" && !verdicts)
            read.console.keyed = 1;
        else if (name != "text")
            read.why = verdicts ? "options: form must be \"text\" or \"json\""
                                : "options: form must be \"text\", \"keyed\" or \"json\"";
    }
    if (const auto verbosity = options.find("verbosity"); verbosity != options.end()) {
        // The bounds keep the value inside int before get<int>; 2.5, "3" or 10000000 are refused.
        // A verbosity refusal replaces one already set for the form.
        if (verbosity->is_number_integer() && verbosity->get<int64_t>() >= -1000000 &&
            verbosity->get<int64_t>() <= 1000000)
            read.console.verbosity = verbosity->get<int>();
        else
            read.why = "options: verbosity must be a whole number";
    }
    return read;
}

LoadedFile loaded_file(const FileBytes& bytes) {
    if (const auto* held = std::get_if<std::span<const uint8_t>>(&bytes)) return load_game_file_from_memory(*held);
    // Not read: refused by its size, or, should the page have left a file
    // of a game file's size unread, as memory run out.
    const std::string refusal = size_refusal(std::get<UnreadFile>(bytes).size);
    return {nullptr, refusal.empty() ? "out of memory" : refusal};
}

// One file's output as the console writes it, a failure the core does
// not report answered as the console answers it.
FileOutput file_output(const std::string& name, FileBytes bytes, const RunSettings& run) {
    // Only std::exception is turned into the console's failure output; the exports catch the rest.
    try {
        return console::report_loaded_file(name, loaded_file(bytes), run);
    } catch (const std::exception& e) {
        return console::failed_file_output(name, run, e.what());
    }
}

}  // namespace

Answer analyse(std::string_view name, FileBytes bytes, std::string_view options) {
    const PageOptions read = read_options(options, false);
    if (!read.why.empty()) return refused(read.why);
    const KeyedFraming framing;  // built-in: the page reads no configuration file
    const RunSettings run{read.console, framing, nullptr};
    const std::string file(name);
    FileOutput output = file_output(file, bytes, run);
    // Standard output is wrapped in the framing's start and end texts.
    return {Json{{"file", shown_file_name(file)}, {"loaded", output.loaded}},
            framing.output_start + output.out + framing.output_end, std::move(output.err)};
}

Answer check(std::string_view name, FileBytes bytes, std::string_view rules_text, std::string_view rules_name,
             std::string_view options) {
    const PageOptions read = read_options(options, true);
    if (!read.why.empty()) return refused(read.why);
    const RulesReading reading = read_rules_text(rules_text, std::string(rules_name));
    if (!reading.rules) {
        // Refused before any file is judged, on standard error.
        return {Json{{"rules_error", shown_file_name(reading.error)}}, {}, shown_file_name(reading.error) + "\n"};
    }
    ConsoleOptions console = read.console;
    console.rules_path = std::string(rules_name);
    const KeyedFraming framing;
    // The pointer into reading stays valid because reading outlives run within this call.
    const RunSettings run{console, framing, &*reading.rules};
    const std::string file(name);
    FileOutput output = file_output(file, bytes, run);
    Json object{{"file", shown_file_name(file)},
                {"loaded", output.loaded},
                {"rules", {{"title", valid_utf8(reading.rules->title)}, {"count", reading.rules->rules.size()}}}};
    // Only a judged round adds passed and check; error is added only when the loader left a
    // message.
    if (output.round) {
        object["passed"] = output.round->allowed();
        if (!output.round->error.empty()) object["error"] = output.round->error;
        object["check"] = verdict_json(output.round->verdict);
    }
    return {std::move(object), std::move(output.out), std::move(output.err)};
}

Answer version() { return {Json{{"version", program_version}, {"largest_game_file", largest_game_file}}, {}, {}}; }

std::string packed(const Answer& answer) {
    // Compact JSON; the replace handler substitutes invalid UTF-8 in strings instead of throwing.
    const std::string fields = answer.fields.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::string text;
    text.reserve(12 + fields.size() + answer.out.size() + answer.err.size());
    // Each length goes out as four bytes, lowest first: 300 becomes 2C 01 00 00, so the header is
    // 12 bytes before the three texts.
    for (const std::size_t length : {fields.size(), answer.out.size(), answer.err.size()})
        for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((length >> shift) & 0xFF);
    text += fields;
    text += answer.out;
    text += answer.err;
    return text;
}

}  // namespace quelbix::web
