// The page models of the organising pages: what each page shows, read by
// the league service in a fixed number of queries however many
// submissions, entrants and decisions there are (a join where a page
// needs a name, never a query per row). The web layer turns them into
// pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/records.h"
#include "league/leaderboard.h"
#include "season/standings_settings.h"

namespace quelbix::server {

// /organise: the league at a glance. Three queries.
struct OrganiserDesk {
    Session session;
    std::vector<Event> events;  // by opening time
    std::vector<SeasonName> seasons;
    std::vector<Entrant> entrants;  // by name; an organiser's only (a steward does not manage entrants)
    std::string now;
};

// /organise/events/ID: every submission with its verdict, the stewards'
// decisions and the forms for new ones. Four queries.
struct EventDesk {
    Event event;
    std::vector<SubmissionLine> submissions;  // arrival order, without analyses
    std::vector<DecisionLine> decisions;      // oldest first
    std::vector<EventClass> classes;
    std::string now;
};

// /organise/seasons/ID: the standings settings, frozen or not, and the
// points deductions with the form for a new one. Five queries.
struct SeasonDesk {
    SeasonRecord season;
    StandingsSettingsReading settings;
    bool frozen = false;                   // the settings cannot change until re-opened
    std::vector<std::string> classes;      // "" (the events' own rules) first
    std::vector<DecisionLine> deductions;  // every class's, oldest first
    std::vector<Entrant> entrants;
};

// An event's leaderboard page. Three queries.
struct EventBoard {
    Event event;
    std::vector<EventClass> classes;
    std::string class_name;  // the board shown: "" for the event's own rules
    std::vector<LeaderboardRow> rows;
    std::string now;
};

// A driver's personal upload page of one event.
struct UploadDesk {
    Event event;
    std::optional<Entrant> entrant;  // none: the link was revoked or mistyped
    std::string now;
};

// The page of an entrant's upload link: the events it takes files for now
// (their windows open, their results not final). Two queries.
struct DriverDesk {
    std::optional<Entrant> entrant;  // none: the link was revoked or mistyped
    std::vector<Event> open_events;  // by opening time
    std::string now;
};

// /organise/entrants/ID: the entrant, the forms that change them, and
// their files in every event. Two queries.
struct EntrantDesk {
    Entrant entrant;
    std::vector<Submission> submissions;  // arrival order
    std::vector<Event> events;            // every event, for the submissions' names
};

// /organise/accounts: every organiser's and steward's login. One query.
struct AccountsDesk {
    Session session;
    std::vector<Account> accounts;  // by name
};

}  // namespace quelbix::server
