// Submissions with their verdicts, the boards ranked from them, the files
// kept in the database, and the counts several servers share: changes to
// what the league shows, and uploads per token.
#include "db/league_db.h"

#include <algorithm>
#include <array>

namespace quelbix::server {
namespace {

// The order is fixed by submission_of's indices 0 to 13; any query built with these columns must
// keep it.
constexpr const char* submission_columns =
    "id, event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, verdict, analysis, car_nr, "
    "gpx_version, aids, league_refusal";

// Reads by place: a NULL integer becomes 0, a NULL text becomes empty, and allowed is true for any
// nonzero value.
Submission submission_of(const sql::Row& r) {
    Submission s;
    s.id = r.integer(0);
    s.event_id = r.integer(1);
    s.entrant_id = r.integer(2);
    s.sha256 = r.text(3);
    s.file_name = r.text(4);
    s.received_at = r.text(5);
    s.allowed = r.integer(6) != 0;
    s.lap_ms = r.optional_integer(7);
    s.verdict = r.text(8);
    s.analysis = r.text(9);
    s.car_nr = r.optional_integer(10);
    s.gpx_version = r.text(11);
    s.aids = r.text(12);
    s.league_refusal = r.text(13);
    return s;
}

// Each entrant's best counting lap of an event in a class, ranked on the
// board index; the rest of a file's row is read for the laps that made the
// board only. The verdicts are the event's own (class "") or the class's;
// decisions in force apply:
// time added, disqualification, and the latest verdict override of that
// class (its id times two, plus one when it allowed the file). Equal laps
// go to the file that arrived first. Withdrawn entrants are left out, and a
// class counts no file a change of its event or entrant turned away.
constexpr const char* best_laps_sql = R"(
WITH verdicts AS (
    SELECT id, entrant_id, allowed, lap_ms FROM submissions WHERE event_id = $1 AND $2 = ''
    UNION ALL
    SELECT v.submission_id, s.entrant_id, v.allowed, v.lap_ms
      FROM event_classes c
      JOIN class_verdicts v ON v.class_id = c.id
      JOIN submissions s ON s.id = v.submission_id
     WHERE c.event_id = $1 AND c.name = $2 AND $2 <> '' AND s.league_refusal = ''),
decided AS (
    SELECT submission_id,
           SUM(CASE WHEN kind = 'time_added' THEN amount ELSE 0 END) AS added,
           MAX(CASE WHEN kind = 'disqualified' THEN 1 ELSE 0 END) AS out,
           MAX(CASE WHEN kind IN ('verdict_allowed', 'verdict_refused') AND class = $2
                    THEN id * 2 + (CASE WHEN kind = 'verdict_allowed' THEN 1 ELSE 0 END) END) AS override
      FROM decisions
     WHERE event_id = $1 AND submission_id IS NOT NULL AND withdrawn_at = ''
     GROUP BY submission_id),
counting AS (
    SELECT v.id, v.entrant_id, v.lap_ms + COALESCE(d.added, 0) AS ranked_ms
      FROM verdicts v LEFT JOIN decided d ON d.submission_id = v.id
     WHERE COALESCE(d.out, 0) = 0 AND v.lap_ms > 0
       AND (CASE WHEN d.override IS NULL THEN v.allowed ELSE d.override % 2 END) = 1),
ranked AS (
    SELECT counting.*, ROW_NUMBER() OVER (PARTITION BY entrant_id ORDER BY ranked_ms, id) AS nth FROM counting)
SELECT s.id, s.entrant_id, s.received_at, r.ranked_ms, s.car_nr, s.gpx_version, s.aids, e.name, e.team
  FROM ranked r
  JOIN submissions s ON s.id = r.id
  JOIN entrants e ON e.id = r.entrant_id
 WHERE r.nth = 1 AND e.withdrawn = 0 ORDER BY r.ranked_ms, r.id)";

}  // namespace

// Wraps the one submission in a batch of one with no file bytes, so no stored_files row is
// written; returns its id and whether a new row was added.
std::pair<int64_t, bool> LeagueDb::add_submission(const Submission& s, const std::vector<ClassVerdict>& classes) {
    return add_submissions({{&s, &classes, {}}}).at(0);
}

// The whole batch goes through one call to change. Pairs come back in batch order, each an id with
// true when this call added the row and false when it already existed.
std::vector<std::pair<int64_t, bool>> LeagueDb::add_submissions(const std::vector<NewSubmission>& batch) {
    return change([&](sql::Connection& c) {
        std::vector<std::pair<int64_t, bool>> out;
        out.reserve(batch.size());
        for (const NewSubmission& n : batch) {
            const Submission& s = *n.submission;
            // The file row goes in before the submission and is keyed by hash alone, so bytes
            // already stored, for this event or another, keep their first row and stored_at.
            if (!n.file.empty())
                c.exec(
                    "INSERT INTO stored_files (sha256, stored_at, bytes) VALUES ($1, $2, $3) "
                    "ON CONFLICT (sha256) DO NOTHING",
                    {s.sha256, s.received_at, sql::Blob{std::string(n.file)}});
            // The same bytes for the same event are one submission, also when
            // two servers store them at once: the insert that loses finds the
            // winner's row.
            const std::optional<sql::Row> added = c.query_one(
                "INSERT INTO submissions (event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, "
                "verdict, analysis, car_nr, gpx_version, aids) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
                "$12) "
                "ON CONFLICT (event_id, sha256) DO NOTHING RETURNING id",
                {s.event_id, s.entrant_id, s.sha256, s.file_name, s.received_at, int64_t{s.allowed ? 1 : 0},
                 sql::nullable(s.lap_ms), s.verdict, s.analysis, sql::nullable(s.car_nr), s.gpx_version, s.aids});
            // No row back means the insert met an existing (event_id, sha256): that earlier id is
            // returned, and its class verdicts are not written again.
            if (!added) {
                const std::optional<sql::Row> existing = c.query_one(
                    "SELECT id FROM submissions WHERE event_id = $1 AND sha256 = $2", {s.event_id, s.sha256});
                if (!existing) throw sql::Error("a submission of the same bytes was neither added nor found");
                out.emplace_back(existing->integer(0), false);
                continue;
            }
            const int64_t id = added->integer(0);
            // Only a newly added submission gets class verdicts, one row for each class given.
            for (const ClassVerdict& v : *n.classes)
                c.exec(
                    "INSERT INTO class_verdicts (submission_id, class_id, allowed, lap_ms, verdict) "
                    "VALUES ($1, $2, $3, $4, $5)",
                    {id, v.class_id, int64_t{v.allowed ? 1 : 0}, sql::nullable(v.lap_ms), v.verdict});
            out.emplace_back(id, true);
        }
        return out;
    });
}

// Empty when no submission has this id.
std::optional<Submission> LeagueDb::submission(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Submission> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + submission_columns + " FROM submissions WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return submission_of(*r);
    });
}

std::vector<Submission> LeagueDb::submissions(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<Submission> out;
        for (const sql::Row& r :
             c.query(std::string("SELECT ") + submission_columns + " FROM submissions WHERE event_id = $1 ORDER BY id",
                     {event_id}))
            out.push_back(submission_of(r));
        return out;
    });
}

// Selects '' in place of analysis, so these lines come back with an empty analysis, unlike
// judged_submissions. Columns 14 and 15, past those submission_of reads, are the entrant's name
// and withdrawn flag.
std::vector<SubmissionLine> LeagueDb::submission_lines(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<SubmissionLine> out;
        for (const sql::Row& r :
             c.query("SELECT s.id, s.event_id, s.entrant_id, s.sha256, s.file_name, s.received_at, s.allowed, "
                     "s.lap_ms, s.verdict, '', s.car_nr, s.gpx_version, s.aids, s.league_refusal, e.name, e.withdrawn "
                     "FROM submissions s JOIN entrants e ON e.id = s.entrant_id WHERE s.event_id = $1 ORDER BY s.id",
                     {event_id}))
            out.push_back({submission_of(r), r.text(14), r.integer(15) != 0});
        return out;
    });
}

// As submission_lines, but with each submission's analysis filled in.
std::vector<SubmissionLine> LeagueDb::judged_submissions(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<SubmissionLine> out;
        for (const sql::Row& r :
             c.query("SELECT s.id, s.event_id, s.entrant_id, s.sha256, s.file_name, s.received_at, s.allowed, "
                     "s.lap_ms, s.verdict, s.analysis, s.car_nr, s.gpx_version, s.aids, s.league_refusal, e.name, "
                     "e.withdrawn FROM submissions s JOIN entrants e ON e.id = s.entrant_id WHERE s.event_id = $1 "
                     "ORDER BY s.id",
                     {event_id}))
            out.push_back({submission_of(r), r.text(14), r.integer(15) != 0});
        return out;
    });
}

std::vector<Submission> LeagueDb::entrant_submissions(int64_t entrant_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<Submission> out;
        for (const sql::Row& r : c.query(
                 std::string("SELECT ") + submission_columns + " FROM submissions WHERE entrant_id = $1 ORDER BY id",
                 {entrant_id}))
            out.push_back(submission_of(r));
        return out;
    });
}

// Example: a 61000 ms lap with two time_added decisions of 1500 each ranks at 64000, which is what
// lap_ms holds here. Given verdict decisions 7 (allowed) and 9 (refused), MAX picks 9·2+0 = 18
// over 7·2+1 = 15, and 18 % 2 = 0 turns the file away. Only counting laps reach the board, hence
// allowed is set true; columns the query leaves out, such as sha256 and verdict, keep their
// defaults.
std::vector<BoardLap> LeagueDb::best_laps(int64_t event_id, const std::string& class_name) {
    return db_->read([&](sql::Connection& c) {
        std::vector<BoardLap> out;
        for (const sql::Row& r : c.query(best_laps_sql, {event_id, class_name})) {
            BoardLap lap;
            Submission& s = lap.submission;
            s.id = r.integer(0);
            s.event_id = event_id;
            s.entrant_id = r.integer(1);
            s.received_at = r.text(2);
            s.allowed = true;
            s.lap_ms = r.integer(3);
            s.car_nr = r.optional_integer(4);
            s.gpx_version = r.text(5);
            s.aids = r.text(6);
            lap.driver = r.text(7);
            lap.team = r.text(8);
            out.push_back(std::move(lap));
        }
        return out;
    });
}

// DISTINCT lists a hash that was submitted to several events only once.
std::set<std::string> LeagueDb::stored_hashes() {
    return db_->read([](sql::Connection& c) {
        std::set<std::string> out;
        for (const sql::Row& r : c.query("SELECT DISTINCT sha256 FROM submissions")) out.insert(r.text(0));
        return out;
    });
}

// Maps each stored hash to its stored_at; the bytes themselves are not read.
std::map<std::string, std::string> LeagueDb::files_in_database() {
    return db_->read([](sql::Connection& c) {
        std::map<std::string, std::string> out;
        for (const sql::Row& r : c.query("SELECT sha256, stored_at FROM stored_files")) out[r.text(0)] = r.text(1);
        return out;
    });
}

// NOT EXISTS keeps any file a submission still names; false comes back both when the hash is not
// stored and when it is still named.
bool LeagueDb::remove_unnamed_file(const std::string& sha256) {
    return db_->write([&](sql::Connection& c) {
        return c.exec(
                   "DELETE FROM stored_files WHERE sha256 = $1 AND NOT EXISTS ("
                   "SELECT 1 FROM submissions s WHERE s.sha256 = stored_files.sha256)",
                   {sha256}) > 0;
    });
}

// 0 while no row with id 1 exists.
uint64_t LeagueDb::changes() {
    return db_->read([](sql::Connection& c) {
        const std::optional<sql::Row> r = c.query_one("SELECT changes FROM league_changes WHERE id = 1");
        return r ? static_cast<uint64_t>(r->integer(0)) : 0;
    });
}

// The window is the seconds after now - 60, since older rows are deleted first, and sent includes
// the files being counted, so reaching per_minute exactly is still allowed. set_config with true
// holds only for this transaction. Example: per_minute 10, now 1000, rows at 950 with 4 and 980
// with 5; 3 more files make sent 12, so they are refused, over is 2, the row at 950 covers it, and
// retry_after is 950 + 60 - 1000 = 10.
LeagueDb::Allowance LeagueDb::count_uploads(const std::string& token_hash, int files, int per_minute, int64_t now) {
    return db_->write([&](sql::Connection& c) {
        // A count lost in a crash costs nothing: PostgreSQL need not wait
        // for the disk to commit it.
        if (c.backend() == sql::Backend::postgresql) c.query("SELECT set_config('synchronous_commit', 'off', true)");
        // Counted first: the row of this second is then locked, so that two
        // servers counting the same token at once take turns.
        c.exec(
            "INSERT INTO upload_counts (token_hash, at_second, uploads) VALUES ($1, $2, $3) "
            "ON CONFLICT (token_hash, at_second) DO UPDATE SET uploads = upload_counts.uploads + $3",
            {token_hash, now, int64_t{files}});
        c.exec("DELETE FROM upload_counts WHERE token_hash = $1 AND at_second <= $2", {token_hash, now - 60});
        const std::vector<sql::Row> minute = c.query(
            "SELECT at_second, uploads FROM upload_counts WHERE token_hash = $1 ORDER BY at_second", {token_hash});
        int64_t sent = 0;
        for (const sql::Row& r : minute) sent += r.integer(1);
        if (sent <= per_minute) return Allowance{};
        // Refused files are taken back off this second's count, so a refusal does not use up the
        // token's minute.
        c.exec("UPDATE upload_counts SET uploads = uploads - $3 WHERE token_hash = $1 AND at_second = $2",
               {token_hash, now, int64_t{files}});
        // Room comes when the oldest uploads leave the minute: enough of
        // them for these files.
        int64_t over = sent - per_minute, retry_after = 60;
        // Rows are walked oldest first until the uploads leaving the minute outweigh the excess.
        for (const sql::Row& r : minute) {
            over -= r.integer(1);
            if (over <= 0) {
                // At least 1, so a refused client is never told to retry at once; the result is
                // then capped at 60.
                retry_after = std::max<int64_t>(1, r.integer(0) + 60 - now);
                break;
            }
        }
        return Allowance{false, std::min<int64_t>(retry_after, 60)};
    });
}

// The values, bytes included, are built once before write, and the lambda binds them through
// exec's span overload. A hash already stored keeps its first bytes and stored_at.
void LeagueDb::store_file(const std::string& sha256, std::string_view bytes, const std::string& stored_at) {
    const std::array<sql::Value, 3> row{sha256, stored_at, sql::Blob{std::string(bytes)}};
    db_->write([&](sql::Connection& c) {
        c.exec(
            "INSERT INTO stored_files (sha256, stored_at, bytes) VALUES ($1, $2, $3) ON CONFLICT (sha256) DO NOTHING",
            row);
    });
}

// Empty when no file with this hash is stored; otherwise the raw bytes as kept.
std::optional<std::string> LeagueDb::stored_file(const std::string& sha256) {
    return db_->read([&](sql::Connection& c) -> std::optional<std::string> {
        const std::optional<sql::Row> r = c.query_one("SELECT bytes FROM stored_files WHERE sha256 = $1", {sha256});
        if (!r) return std::nullopt;
        return r->blob(0);
    });
}

}  // namespace quelbix::server
