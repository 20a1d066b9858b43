// A saved game or hotlap with an extended lap log, described in a few lines,
// and the part of its report that the log writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "golden_log_files.h"
#include "log_record_writer.h"
#include "recording_sink.h"

namespace quelbix::testing {

namespace b = builder;

constexpr uint8_t race = b::race_session, qualify = b::qualify_session;

// A built session with a log, and the analyser's load of it.
struct LogFile : b::LoggedSession {
    using b::LoggedSession::LoggedSession;
    explicit LogFile(b::LoggedSession session) : b::LoggedSession(std::move(session)) {}

    GameFilePtr load() const {
        LoadedFile loaded = load_game_file_from_memory(bytes());
        EXPECT_TRUE(loaded.file) << loaded.error;
        GameFilePtr file = std::move(loaded.file);
        EXPECT_TRUE(file && file->log_records) << "log not accepted";
        return file;
    }
};

// What the log's report adds behind the session and car lines: the report
// less the one the same file gives without its stream and summary.
inline std::string log_report(GameFile& file, int verbosity, int keyed) {
    const std::string full = report_of(file, verbosity, keyed);
    const uint8_t* records = file.log_records;
    file.log_records = nullptr;
    const std::string before = report_of(file, verbosity, keyed);
    file.log_records = records;
    EXPECT_EQ(full.compare(0, before.size(), before), 0) << "the log changed the lines before it";
    return full.substr(before.size());
}

inline std::string log_report(const LogFile& log_file, int verbosity, int keyed = 0) {
    GameFilePtr file = log_file.load();
    return file ? log_report(*file, verbosity, keyed) : std::string();
}

// The lines of `text` that start with `prefix`.
inline std::string lines_starting(const std::string& text, const std::string& prefix) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(pos, prefix.size(), prefix) == 0) out.append(text, pos, end - pos);
        pos = end;
    }
    return out;
}

}  // namespace quelbix::testing
