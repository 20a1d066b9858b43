// Writes the sample game files into a folder (the project ships them in
// examples/), with a list of what each holds. The output is the same on
// every run.
#include <cstdio>
#include <fstream>
#include <string>

#include "sample_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream list(folder + "/SAMPLES.txt");
    for (const auto& sample : quelbix::builder::sample_files()) {
        std::ofstream out(folder + "/" + sample.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()), static_cast<std::streamsize>(sample.bytes.size()));
        list << sample.name << ": " << sample.description << "\n";
        if (!out || !list) {
            std::fprintf(stderr, "make_samples: could not write %s\n", sample.name.c_str());
            return 1;
        }
    }
    return 0;
}
