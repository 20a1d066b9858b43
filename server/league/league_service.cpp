// The service's reads and uploads: files judged and stored, results, the
// boards (and their cache), the standings, and the sweep of stored files.
#include "league/league_service.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "db/league_db.h"
#include "league/audit_records.h"
#include "league/clock.h"
#include "league/event_window.h"
#include "league/file_store.h"
#include "league/judging.h"
#include "league/secrets.h"
#include "round/check.h"

namespace quelbix::server {
namespace {

// hardware_concurrency() returns 0 when the count is unknown, which gives one slot; otherwise
// there is one slot per hardware thread, up to 256.
std::ptrdiff_t judging_slots() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<std::ptrdiff_t>(std::min(cores, 256u));
}

bool has_class(const std::vector<EventClass>& classes, const std::string& name) {
    return std::any_of(classes.begin(), classes.end(), [&](const EventClass& c) { return c.name == name; });
}

std::string window_text(const Event& event) {
    return "the event takes files from " + event.opens_at + " to " + event.closes_at;
}

}  // namespace

LeagueService::LeagueService(LeagueDb& db, FileStore& files, ServerLimits limits)
    : db_(db),
      files_(files),
      limits_(limits),
      // Counted in the database when other servers may share the league.
      limiter_(limits.uploads_per_minute, db.shared() ? &db : nullptr),
      judging_(judging_slots()),
      commits_(db, files) {}

LeagueService::~LeagueService() = default;

// The token is checked before the event, so a request without a valid token gets 401 whether or
// not the event exists. The rate limit comes last, after the cheap checks, and is charged per
// file, keyed by the token's hash.
UploadAnswer LeagueService::upload(int64_t event_id, const std::string& token, const std::vector<UploadedFile>& files) {
    UploadAnswer answer;
    auto refuse = [&](int status, std::string error) {
        answer.status = status;
        answer.error = std::move(error);
        return answer;
    };
    // answer.event is filled even when the upload is refused.
    answer.event = db_.event(event_id);
    const std::optional<Event>& event = answer.event;
    if (token.empty()) return refuse(401, "an upload token is needed");
    const std::string hash = token_hash(token);
    const std::optional<Entrant> entrant = db_.entrant_of_token(hash);
    if (!entrant) return refuse(401, "this upload token is not valid (revoked or unknown)");
    if (!event) return refuse(404, "no such event");
    if (entrant->withdrawn) return refuse(403, "this entrant is withdrawn from the league; ask the organiser");
    if (window_state(*event, utc_now()) != WindowState::open)
        return refuse(403, "outside the event's window: " + window_text(*event));
    if (files.empty()) return refuse(400, "no file: send the files as \"file\" parts");
    if (files.size() > limits_.max_files)
        return refuse(413, "at most " + std::to_string(limits_.max_files) + " files per request");
    if (const Admission admission = limiter_.admit(hash, static_cast<int>(files.size())); !admission.admitted) {
        answer.retry_after = admission.retry_after;
        return refuse(429, "at most " + std::to_string(limits_.uploads_per_minute) +
                               " files per minute on one link; try again in " + std::to_string(admission.retry_after) +
                               " s");
    }

    // Starts at 422 when no file is taken. A 201 always replaces the current status, a 200
    // replaces anything but 201, and a 500 replaces anything. Other statuses change nothing, and
    // files are folded in order: 422 then 200 gives 200, 201 then 500 gives 500, 500 then 201
    // gives 201.
    answer.status = 422;
    for (const UploadedFile& file : files) {
        UploadResult r = accept(*event, *entrant, file);
        if (r.status == 201 || (r.status == 200 && answer.status != 201)) answer.status = r.status;
        if (r.status == 500) answer.status = 500;
        answer.files.push_back(std::move(r));
    }
    return answer;
}

// Steps run in this order: final event, readable rules, judging, league refusal, file write, then
// the grouped commit. The file is written to disk only once every refusal has been passed.
UploadResult LeagueService::accept(const Event& event, const Entrant& entrant, const UploadedFile& file) {
    UploadResult result;
    if (!event.final_at.empty()) {
        result.status = 409;
        result.refusal = "the event's results are final";
        return result;
    }
    // The parsed rules come from a cache keyed by event and reused while the rules text is
    // unchanged.
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    if (!rules->rules) {
        result.status = 500;
        result.refusal = "the event's rules cannot be read: " + rules->error;
        return result;
    }
    // The slot is held only while judging, so at most judging_slots() analyses run at once; it is
    // released when the lambda returns, before the file is stored.
    Judgement j = [&] {
        const SlotHeld slot(judging_);
        return judge_upload(file.bytes, file.name, *rules->rules);
    }();
    result.entry = j.entry;
    if (!j.entry.loaded) {
        result.status = 422;
        result.refusal = "not a game file the analyser can read: " + j.entry.error;
        return result;
    }
    if (std::string why = league_refusal(event, entrant.name, j.entry); !why.empty()) {
        result.status = 422;
        result.refusal = std::move(why);
        return result;
    }

    Submission s;
    s.event_id = event.id;
    s.entrant_id = entrant.id;
    // The SHA-256 of the bytes becomes the file's name in the store.
    s.sha256 = content_hash(file.bytes);
    s.file_name = j.entry.file;
    s.received_at = utc_now();
    s.allowed = j.entry.allowed();
    // The ranking value is rounded to the nearest millisecond.
    if (j.entry.rank_value) s.lap_ms = std::llround(*j.entry.rank_value);
    s.car_nr = j.entry.car_nr;
    s.gpx_version = j.entry.gpx_version;
    s.aids = j.entry.aids;
    s.verdict = compact_json(verdict_json(j.entry.verdict));
    s.analysis = compact_json(j.members);
    // Acknowledged means durable: the file is on disk (written and synced
    // here, its name with the group's commit) before its row is.
    if (const std::string error = files_.write(s.sha256, file.bytes); !error.empty()) {
        result.status = 500;
        result.refusal = error;
        return result;
    }
    const std::vector<ClassVerdict> classes = class_verdicts(event, j.entry, j.members);
    std::pair<int64_t, bool> added;
    try {
        // The bytes go to the commit only when files live in the database; otherwise an empty view
        // is passed and the row refers to the file on disk. The view stays valid because commit()
        // blocks until done.
        added = commits_.commit(s, classes, files_.in_database() ? std::string_view(file.bytes) : std::string_view());
    } catch (const StoreFailure& e) {
        result.status = 500;
        result.refusal = e.what();
        return result;
    }
    const auto [id, created] = added;
    // A row that already existed answers 200; a new one answers 201 with its id.
    result.status = created ? 201 : 200;
    result.submission_id = id;
    return result;
}

std::optional<UploadDesk> LeagueService::upload_desk(int64_t event_id, const std::string& token) {
    std::optional<Event> event = db_.event(event_id);
    if (!event) return std::nullopt;
    // An unknown token leaves the entrant empty; a withdrawn entrant is still returned.
    UploadDesk desk{std::move(*event), std::nullopt, utc_now()};
    if (!token.empty()) desk.entrant = db_.entrant_of_token(token_hash(token));
    return desk;
}

DriverDesk LeagueService::driver_desk(const std::string& token) {
    DriverDesk desk;
    desk.now = utc_now();
    if (token.empty()) return desk;
    desk.entrant = db_.entrant_of_token(token_hash(token));
    // A withdrawn or unknown entrant gets an empty list of open events.
    if (!desk.entrant || desk.entrant->withdrawn) return desk;
    // Only events inside their window and not yet final are listed; each is moved out of the
    // fetched list.
    for (Event& e : db_.events())
        if (window_state(e, desk.now) == WindowState::open && e.final_at.empty())
            desk.open_events.push_back(std::move(e));
    return desk;
}

std::vector<Event> LeagueService::events() { return db_.events(); }

std::vector<SeasonName> LeagueService::seasons() { return db_.seasons(); }

std::optional<EventBoard> LeagueService::event_board(int64_t event_id, const std::string& class_name,
                                                     Refusal& refusal) {
    std::optional<Event> event = db_.event(event_id);
    if (!event) {
        refusal = {404, "no such event"};
        return std::nullopt;
    }
    EventBoard board;
    board.classes = db_.classes(event->id);
    // An empty class_name means the event's own board and needs no class.
    if (!class_name.empty() && !has_class(board.classes, class_name)) {
        refusal = {404, "the event has no such class"};
        return std::nullopt;
    }
    board.rows = leaderboard(db_, *event, class_name);
    board.event = std::move(*event);
    board.class_name = class_name;
    board.now = utc_now();
    return board;
}

BoardDocument LeagueService::board_document(int64_t event_id, const std::string& class_name) {
    const std::optional<Event> event = db_.event(event_id);
    if (!event) return {404, "no such event", {}, {}};
    if (!class_name.empty() && !has_class(db_.classes(event->id), class_name))
        return {404, "the event has no such class", {}, {}};
    // The body and tag come from the cache, so a poll costs a change-count read when nothing
    // changed.
    BoardCache::Board board = boards_.board(db_, *event, class_name);
    return {200, {}, std::move(board.body), std::move(board.tag)};
}

std::optional<std::string> LeagueService::results(int64_t event_id, ResultsFormat format) {
    const std::optional<Event> event = db_.event(event_id);
    if (!event) return std::nullopt;
    return results(*event, format);
}

std::string LeagueService::results(const Event& event, ResultsFormat format) {
    const std::shared_ptr<const RulesReading> rules = rules_of(event);
    // Unreadable rules give an empty text rather than an error.
    if (!rules->rules) return {};
    // Withdrawn entrants' files are left out; a file the event's or its
    // entrant's change turned away carries the league's reason.
    std::vector<RoundEntry> entries;
    for (const SubmissionLine& line : db_.judged_submissions(event.id)) {
        if (line.withdrawn) continue;
        const Submission& s = line.submission;
        // The stored analysis is parsed with exceptions off, so malformed text reaches the judging
        // as a discarded value instead of throwing.
        entries.push_back(stored_entry(s.file_name, *rules->rules, Json::parse(s.analysis, nullptr, false)));
        // The line's driver name stands as the entrant for the league's driver check.
        add_league_checks(entries.back(), event, line.driver);
    }
    return results_in(format, rank_round(*rules->rules, entries));
}

StandingsLookup LeagueService::standings(int64_t season_id, const std::string& class_name) {
    return compute_standings(db_, season_id, class_name, utc_now());
}

// The lock is released during parsing, so two threads may parse the same text at once; the later
// one's result replaces the earlier in the cache, and both are equivalent.
std::shared_ptr<const RulesReading> LeagueService::parsed(const std::string& key, const std::string& text) {
    {
        std::lock_guard lock(rules_mutex_);
        const auto it = parsed_rules_.find(key);
        if (it != parsed_rules_.end() && it->second.text == text) return it->second.reading;
    }
    auto reading = std::make_shared<const RulesReading>(parse_rules(text, key + " rules"));
    std::lock_guard lock(rules_mutex_);
    parsed_rules_[key] = {text, reading};
    return reading;
}

std::shared_ptr<const RulesReading> LeagueService::rules_of(const Event& event) {
    // "event N" and "class N" keys keep event and class rules apart in one cache.
    return parsed("event " + std::to_string(event.id), event.rules);
}

std::vector<ClassVerdict> LeagueService::class_verdicts(const Event& event, const RoundEntry& entry,
                                                        const Json& members) {
    std::vector<ClassVerdict> verdicts;
    for (const EventClass& c : db_.classes(event.id)) {
        const std::shared_ptr<const RulesReading> rules = parsed("class " + std::to_string(c.id), c.rules);
        if (!rules->rules) continue;  // stored only after it was read; a class never judges by unread rules
        // Each class judges the same analysis and file name as the event, under its own rules.
        const RoundEntry judged = stored_entry(entry.file, *rules->rules, members);
        ClassVerdict v;
        v.class_id = c.id;
        v.allowed = judged.allowed();
        if (judged.rank_value) v.lap_ms = std::llround(*judged.rank_value);
        v.verdict = compact_json(verdict_json(judged.verdict));
        verdicts.push_back(std::move(v));
    }
    return verdicts;
}

// A refused file carries only its name, status, any submission id and the reason; "allowed",
// "laptime_ms" and "check" are added only when accepted.
Json upload_json(const UploadResult& r) {
    Json o = Json::object();
    o["file"] = r.entry.file;
    o["status"] = r.status;
    // A zero id means no row was stored, so the key is left out.
    if (r.submission_id) o["submission"] = r.submission_id;
    if (!r.refusal.empty()) {
        o["refused"] = r.refusal;
        return o;
    }
    o["allowed"] = r.entry.allowed();
    o["laptime_ms"] = r.entry.rank_value ? Json(std::llround(*r.entry.rank_value)) : Json(nullptr);
    o["check"] = verdict_json(r.entry.verdict);
    return o;
}

}  // namespace quelbix::server
