// What the league does with a file, apart from how it arrived: judge it by
// the event's rules, refuse what is not the entrant's game file, store the
// rest durably (file first, then its row) and give the verdict; and the
// results of an event in the formats `quelbix --results` writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fifo_slots.h"
#include "file_store.h"
#include "round/results.h"
#include "round/rules.h"
#include "season/season.h"
#include "league_db.h"

namespace quelbix::server {

struct UploadedFile {
    std::string name;   // as the client named it; shown, never a path
    std::string bytes;
};

struct UploadResult {
    int status = 0;             // 201 stored, 200 the same bytes were stored before, 422 refused, 500 not stored
    int64_t submission_id = 0;
    RoundEntry entry;           // the verdict and what the results show
    std::string refusal;        // why, when not stored
};

class LeagueService {
public:
    LeagueService(LeagueDb& db, FileStore& files);

    UploadResult accept(const Event& event, const Entrant& entrant, const UploadedFile& file);
    // Every submission of the event, in arrival order, ranked and written
    // as `quelbix --check --results` writes the same files.
    std::string results(const Event& event, ResultsFormat format);
    // Gives the event new rules and judges every stored file again by them;
    // returns the reason the rules were refused, or an empty text, and in
    // `changes` one line per file whose verdict changed.
    // `audit`, when given, is written with the change, its values before and
    // after filled in.
    std::string change_rules(const Event& event, const std::string& rules, std::vector<std::string>& changes,
                             const AuditRecord* audit = nullptr);
    // Adds the season a season file plans, with every event's rules read
    // from its rules file (beside the season file); all or nothing. Returns
    // the reason it was refused, or an empty text.
    std::string import_season(const std::string& path, const AuditRecord& audit);
    // The same for a season file and its rules files sent through the web:
    // each event's rules are the sent file named as its `rules` path ends
    // (no path a client names is ever opened).
    std::string import_sent_season(std::string_view season_text, const std::string& season_name,
                                   const std::map<std::string, std::string>& rules_files, const AuditRecord& audit);
    static constexpr std::size_t max_sent_rules_size = 1u << 20;  // as for a rules file on disk
    // Removes stored files no submission names and temporaries of writes a
    // crash cut short; run before serving. On a league that several servers
    // share, only those older than `shared_sweep_age`: a file another server
    // has just stored waits for its row only a moment.
    void sweep_files();
    static constexpr std::chrono::minutes shared_sweep_age{15};

    // Counts the changes that can change a leaderboard (a new submission,
    // new rules), in this and every other server on the same league: what a
    // cached board is checked against.
    uint64_t changes() { return db_.changes(); }

    LeagueDb& db() { return db_; }
    FileStore& files() { return files_; }

private:
    // Rules parsed once for as long as their text stays the same, instead
    // of on every upload: an event's own ("e" and its id) or a class's ("c").
    std::shared_ptr<const RulesReading> parsed(const std::string& key, const std::string& text);
    std::shared_ptr<const RulesReading> rules_of(const Event& event);
    // Every class's verdict of a file the event's rules judged.
    std::vector<ClassVerdict> class_verdicts(const Event& event, const RoundEntry& entry, const Json& members);
    std::string add_planned_season(const Season& season,
                                   const std::function<RulesReading(const std::string& path)>& rules_of,
                                   const AuditRecord& audit);

    LeagueDb& db_;
    FileStore& files_;
    struct ParsedRules {
        std::string text;
        std::shared_ptr<const RulesReading> reading;
    };
    std::mutex rules_mutex_;
    std::map<std::string, ParsedRules> parsed_rules_;
    // Files judged at once: no more than the cores, so that a crowd of
    // uploads is served one after another, in the order they came, instead
    // of all slowly together.
    FifoSlots judging_;
};

// The submission's answer as JSON: id, file, allowed, lap time and the
// broken rules (or the refusal).
Json upload_json(const UploadResult& result);

}  // namespace quelbix::server
