// Writes the built 22-car race with its lap log (tools/gamefile_builder/
// built_race.h) to a file: the race the windowed program's screenshots and
// lap-chart trials use.
#include <cstdio>
#include <fstream>

#include "built_race.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_built_race <file>\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = quelbix::builder::built_race_file();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_built_race: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
