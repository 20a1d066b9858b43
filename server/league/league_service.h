// What the league does, apart from how a request arrived: one operation for
// each thing a page, the API or the command line asks of it. It judges
// uploaded files by the event's rules, refuses what is not the entrant's
// game file, stores the rest durably (file first, then its row) and gives
// the verdict; it keeps the leaderboards and their cache, the standings,
// the organisers' and stewards' changes with their audit records, the
// sessions, and the page models of the organising pages.
//
// The web layer above sees only this: no handler reaches the database. A
// new operation is declared here in its group and defined beside the others
// of its group:
//   league_service.cpp  uploads, results, the boards and standings, files
//   organising.cpp      accounts and sessions, entrants, seasons, events, rules, the organising pages
//   stewarding.cpp      decisions, final results, standings settings
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "league/desks.h"
#include "league/fifo_slots.h"
#include "league/group_commit.h"
#include "league/leaderboard.h"
#include "league/limits.h"
#include "league/season_standings.h"
#include "league/stewarding.h"
#include "round/results.h"
#include "round/rules.h"
#include "season/season.h"

namespace quelbix::server {

class LeagueDb;
class FileStore;

struct UploadedFile {
    std::string name;  // as the client named it; shown, never a path
    std::string bytes;
};

// One file of an upload.
struct UploadResult {
    int status = 0;  // 201 stored, 200 the same bytes were stored before, 422 refused, 409 final, 500 not stored
    int64_t submission_id = 0;
    RoundEntry entry;     // the verdict and what the results show
    std::string refusal;  // why, when not stored
};

// An upload request: refused as a whole (`error`; 403 when outside the
// event's window), or each file's result.
struct UploadAnswer {
    int status = 0;
    std::string error;
    int64_t retry_after = 0;     // seconds, with 429: when the link may send these files
    std::optional<Event> event;  // the event sent to, when there is one
    std::vector<UploadResult> files;
};

// A board as the API sends it: its JSON and entity tag, or why not.
struct BoardDocument {
    int status = 200;  // 404: no such event or class
    std::string error;
    std::string body, tag;
};

// What an organiser's form for a new event sends; the form that changes an
// event sends the same but its season and rules.
struct EventForm {
    std::optional<int64_t> season_id;
    std::string name, track, opens_at, closes_at, rules;
    bool match_driver_name = true;
    bool any_track = false;
};

// An entrant's new upload link, shown once: the token, which uploads to
// every event.
struct NewLink {
    int64_t entrant_id = 0;
    std::string entrant;
    std::string token;
};

// A change that judges stored files again: refused, or done with what it
// changed.
struct Correction {
    Refusal refusal;
    std::vector<std::string> changes;  // what the change did, one line each: fields, then files whose verdict turned
};
using RulesChange = Correction;

// A login attempt's outcome: the new session's cookie value, or why not
// (403: a wrong name or password; 429: too many failed attempts, with the
// seconds to wait).
struct LoginAnswer {
    std::optional<std::string> cookie;
    int status = 0;
    long long retry_after = 0;
};

// A stored submission's original file.
struct StoredFile {
    std::string sha256, bytes;
};

class LeagueService {
public:
    LeagueService(LeagueDb& db, FileStore& files, ServerLimits limits = {});
    ~LeagueService();

    const ServerLimits& limits() const { return limits_; }

    // --- uploads, results, boards and standings (league_service.cpp) ---

    // Checks the token, the event's window and the limits (the link's
    // allowance counted in files); judges and stores every file.
    UploadAnswer upload(int64_t event_id, const std::string& token, const std::vector<UploadedFile>& files);
    // One file for the entrant: judged, refused or stored.
    UploadResult accept(const Event& event, const Entrant& entrant, const UploadedFile& file);
    // The upload page of a personal link for one event; none when there is
    // no such event.
    std::optional<UploadDesk> upload_desk(int64_t event_id, const std::string& token);
    // The page of an entrant's upload link: the events whose windows are open.
    DriverDesk driver_desk(const std::string& token);

    std::vector<Event> events();
    std::vector<SeasonName> seasons();
    // The leaderboard page of the event's own rules ("") or of one of its
    // classes; 404 with the reason when there is no such event or class.
    std::optional<EventBoard> event_board(int64_t event_id, const std::string& class_name, Refusal& refusal);
    // The same board as the API's JSON with its entity tag, from the cache
    // while the league has not changed.
    BoardDocument board_document(int64_t event_id, const std::string& class_name);
    // Every submission of the event, in arrival order, ranked and written
    // as `quelbix --check --results` writes the same files; none when there
    // is no such event.
    std::optional<std::string> results(int64_t event_id, ResultsFormat format);
    std::string results(const Event& event, ResultsFormat format);
    // A season's standings in a class ("" for the events' own rules), now.
    StandingsLookup standings(int64_t season_id, const std::string& class_name);

    // --- accounts, sessions and organising (organising.cpp) ---

    // The command line's account operations; the audit names `actor`.
    // Each returns why it was refused, or an empty text.
    // Adds an organiser or steward; refused when the name is taken (its
    // role changes only by set_role, its password by reset_password).
    std::string add_account(const std::string& name, const std::string& password, Role role, const std::string& actor);
    std::string set_role(const std::string& name, Role role, const std::string& actor);
    std::string reset_password(const std::string& name, const std::string& password, const std::string& actor);

    // A new session when the password is the account's, unless the name or
    // the client's address failed too often lately (LoginLimiter).
    LoginAnswer log_in(const std::string& name, const std::string& password, const std::string& client);
    void log_out(const std::string& cookie);
    // The live session a cookie's value opens.
    std::optional<Session> session(const std::string& cookie);
    static constexpr long long session_seconds = 12 * 3600;

    OrganiserDesk organiser_desk(const Session& session);
    std::optional<EventDesk> event_desk(int64_t event_id);
    std::optional<EntrantDesk> entrant_desk(int64_t entrant_id);
    AccountsDesk accounts_desk(const Session& session);
    std::optional<SeasonDesk> season_desk(int64_t season_id);
    std::vector<AuditRecord> audit_trail(int64_t limit);
    // A submission's analysis as JSON, and its original file.
    std::optional<std::string> submission_report(int64_t submission_id);
    std::optional<StoredFile> submission_file(int64_t submission_id);

    // An entrant and their first upload link.
    std::optional<NewLink> add_entrant(const Session& by, const std::string& name, const std::string& team,
                                       Refusal& refusal);
    // A new upload link of the entrant; none when there is no such entrant.
    std::optional<NewLink> new_upload_link(const Session& by, int64_t entrant_id);
    // False when there is no such entrant.
    bool revoke_links(const Session& by, int64_t entrant_id);
    // A new name and team for the entrant: their stored files are judged
    // again for the name match (in events not yet final).
    Correction change_entrant(const Session& by, int64_t entrant_id, const std::string& name, const std::string& team);
    // Withdraws the entrant (hidden from boards and standings, their files
    // kept, their links refused) or takes them back.
    Refusal withdraw_entrant(const Session& by, int64_t entrant_id, bool withdrawn);
    Refusal add_season(const Session& by, const std::string& name);
    // Checks the form (a season, a name, a window in UTC, rules that read)
    // and adds the event; its id in `id`.
    Refusal add_event(const Session& by, const EventForm& form, int64_t& id);
    // A new name, track, window and matching for the event (the form's
    // season and rules aside): every stored file is judged again.
    Correction change_event(const Session& by, int64_t event_id, const EventForm& form);
    // Removes an event no file was sent to (409 once one was).
    Refusal remove_event(const Session& by, int64_t event_id);
    // Gives the event new rules and judges every stored file again by them.
    RulesChange change_rules(const Session& by, int64_t event_id, const std::string& rules);
    // The same for an event at hand; `audit`, when given, is written with
    // the change, its values before and after filled in. Returns the reason
    // the rules were refused, or an empty text.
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
    // A season with its events and classes as they are given (the demo
    // league's); its id.
    int64_t add_planned_season(const std::string& name, const StandingsSettings& settings, std::vector<Event> events,
                               const std::vector<std::vector<EventClass>>& classes, const AuditRecord& audit);

    // The accounts' page: one's own password changed (the session `cookie`
    // is kept, the account's others end), an organiser's reset of another's
    // password, an account removed (never the last organiser).
    Refusal change_own_password(const Session& by, const std::string& cookie, const std::string& current,
                                const std::string& password);
    Refusal reset_password(const Session& by, int64_t account_id, const std::string& password);
    Refusal remove_account(const Session& by, int64_t account_id);
    static constexpr std::size_t min_password_size = 8;

    // --- stewarding (stewarding.cpp) ---
    // Each change is checked, written with its audit record (who, when,
    // before and after) and makes cached boards stale.

    Refusal give_decision(const Session& by, const DecisionForm& form, int64_t& id);
    Refusal withdraw_decision(const Session& by, int64_t id);
    // Freezes the event's boards (its own and every class's) as they stand;
    // only after its window has closed.
    Refusal declare_final(const Session& by, int64_t event_id);
    Refusal reopen_event(const Session& by, int64_t event_id, const std::string& reason);
    Refusal change_standings(const Session& by, int64_t season_id, const StandingsSettings& settings);
    Refusal reopen_points(const Session& by, int64_t season_id, const std::string& reason);

private:
    // Rules parsed once for as long as their text stays the same, instead
    // of on every upload: an event's own ("e" and its id) or a class's ("c").
    std::shared_ptr<const RulesReading> parsed(const std::string& key, const std::string& text);
    std::shared_ptr<const RulesReading> rules_of(const Event& event);
    // Every class's verdict of a file the event's rules judged.
    std::vector<ClassVerdict> class_verdicts(const Event& event, const RoundEntry& entry, const Json& members);
    std::string add_season_plan(const Season& season,
                                const std::function<RulesReading(const std::string& path)>& rules_of,
                                const AuditRecord& audit);
    // The audit record stamped with the time now when it has none.
    static AuditRecord stamped(AuditRecord audit);
    // Why an event as a form gives it is refused (names, window, track).
    static Refusal event_form_refusal(const Event& event);
    // A stored submission judged again by `rules` and the event's checks for
    // `entrant`; a line in `changes` when it turned allowed or not.
    static Submission judged_again(Submission s, const Event& event, const std::string& entrant, const Rules& rules,
                                   std::vector<std::string>& changes);

    LeagueDb& db_;
    FileStore& files_;
    ServerLimits limits_;
    RateLimiter limiter_;
    LoginLimiter logins_;
    BoardCache boards_;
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
    // Uploads that arrive together share one commit.
    GroupCommit commits_;
};

// The submission's answer as JSON: id, file, allowed, lap time and the
// broken rules (or the refusal).
Json upload_json(const UploadResult& result);

}  // namespace quelbix::server
