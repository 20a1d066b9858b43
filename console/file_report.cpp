#include "file_report.h"

#include <array>

#include "console_sink.h"
#include "container/game_file.h"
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

}  // namespace

FileOutput report_file(const std::string& name, const ConsoleOptions& options, const KeyedFraming& framing) {
    FileOutput result;
    std::array<char, loader_message_size> message{};
    if (!options.json) write_file_header(result.out, name, options.keyed, framing);
    GameFilePtr file = load_game_file(name.c_str(), message.data());
    result.loaded = file != nullptr;
    if (options.json) {
        result.out = json_line(file ? file_json(name, analyse_as_json(*file)) : failed_file_json(name, message.data()));
    } else {
        if (file) {
            ConsoleSink sink(result.out, framing);
            run_report(file.get(), options.verbosity, options.keyed, sink);
        }
        if (options.keyed) result.out += framing.file_end;
    }
    if (message[0] != '\0') result.err = std::string("*** ") + message.data() + "\n";
    return result;
}

}  // namespace quelbix::console
