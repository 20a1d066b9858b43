// A league round from submitted files to published results: the shipped
// rules against files built to break each rule, the ranking, and the
// results writers fed names built to break them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "round/check.h"
#include "round/results.h"
#include "round/round.h"
#include "round/round_files.h"
#include "round/rules.h"
#include "league_round.h"
#include "output/json_report.h"
#include "sample_files.h"

namespace quelbix {
namespace {

namespace b = builder;
namespace fs = std::filesystem;

// Reads a rules file from the examples folder. If reading fails, it records a non-fatal failure
// with the reading's error and returns default Rules, so the test goes on and fails on its own
// checks.
Rules shipped_rules(const std::string& name) {
    RulesReading reading = read_rules_file(std::string(QUELBIX_EXAMPLES_DIR) + "/rules/" + name);
    EXPECT_TRUE(reading.rules) << reading.error;
    return reading.rules ? *reading.rules : Rules{};
}

// Loads the bytes as a game file and returns the members object of its analysis, which is what
// check_file judges. If loading fails, it records the error and returns an empty object, so every
// rule that is not optional then breaks as missing.
Json members_of(const std::vector<uint8_t>& bytes) {
    const LoadedFile loaded = load_game_file_from_memory(bytes);
    EXPECT_TRUE(loaded.file) << loaded.error;
    return loaded.file ? analyse_as_json(*loaded.file).members : Json::object();
}

// Returns the keys in the verdict's own order, so comparing against a vector checks both which
// rules broke and the order they are reported in.
std::vector<std::string> broken_keys(const Verdict& verdict) {
    std::vector<std::string> keys;
    for (const BrokenRule& b : verdict.broken) keys.push_back(b.key);
    return keys;
}

// Each submission of the shipped round breaks exactly the rule it was built
// to break; the others pass.
TEST(LeagueRound, ShippedRulesJudgeEachSubmission) {
    // Lists only the files expected to break something. A submission absent from the map must
    // break nothing, because the lookup below turns a miss into an empty vector.
    const Rules rules = shipped_rules("gp4_simulation.toml");
    const std::map<std::string, std::vector<std::string>> expected = {
        {"jorg_stahl.hlf", {"car_help_f1"}},     {"kai_lindqvist.hlf", {"car_power"}},
        {"dario_fenwick.hlf", {"vornak_valid"}}, {"emil_dorsey.hlf", {"vornak_session_loaded_extended"}},
        {"hugo_lamarre.hlf", {"gpx_version"}},   {"yuki_halvorsen.hlf", {"vornak_stat_avgslomodur"}},
    };
    for (const b::HotlapSubmission& s : b::league_round_submissions()) {
        // Names the submission in any failure raised inside this pass of the loop.
        SCOPED_TRACE(s.file);
        const Verdict verdict = check_file(rules, members_of(b::hotlap_submission_file(s)));
        const auto it = expected.find(s.file);
        EXPECT_EQ(broken_keys(verdict), it == expected.end() ? std::vector<std::string>{} : it->second);
    }
}

TEST(LeagueRound, ATooLightCarBreaksTheWeightRule) {
    const Rules rules = shipped_rules("gp4_simulation.toml");
    // Only the weight changes from the first submission, so car_weight must be the only key that
    // breaks; the other rules have to pass for that first file.
    b::HotlapSubmission light = b::league_round_submissions().front();
    light.weight_lb = 1330;  // 603 kg
    EXPECT_EQ(broken_keys(check_file(rules, members_of(b::hotlap_submission_file(light)))),
              std::vector<std::string>{"car_weight"});
}

TEST(LeagueRound, Gp3ClassRefusesIndestructibleAndPassesTheSample) {
    const Rules rules = shipped_rules("gp3_all_aids_but_f4.toml");
    // Finds the shipped GP3 sample by name; if no sample bears that name, the check is silently
    // skipped.
    for (const auto& sample : b::sample_files()) {
        if (sample.name == "gp3_200_hotlap_log.hlq") {
            EXPECT_TRUE(check_file(rules, members_of(sample.bytes)).passed);
        }
    }
    // A GP3 2.00 hotlap with every aid but F4 passes; with F4 on it fails.
    b::HotlapSubmission gp3 = b::league_round_submissions().front();
    // Both the state and the recorded version are set to GP3 2.00, so the file is judged as that
    // game throughout.
    gp3.state_version = gp3.recorded_version = b::gp3_200;
    gp3.aids_on = 0x0337 & ~0x0008;
    EXPECT_TRUE(check_file(rules, members_of(b::hotlap_submission_file(gp3))).passed);
    gp3.aids_on = 0x0008;
    EXPECT_EQ(broken_keys(check_file(rules, members_of(b::hotlap_submission_file(gp3)))),
              std::vector<std::string>{"car_help_f4"});
    // A GP4 file: the wrong game, no log.
    const Verdict gp4 = check_file(rules, members_of(b::sample_files().back().bytes));
    EXPECT_FALSE(gp4.passed);
    EXPECT_EQ(gp4.broken.front().key, "gpx_version");
}

// Builds a loaded, already judged RoundEntry by hand, without reading any file. rank_value is the
// lap time in milliseconds (83456 is written as 1:23.456 further on), and nullopt stands for a
// file with no lap time.
RoundEntry entry(std::string file, std::string track, std::string driver, std::optional<double> time,
                 bool passed = true) {
    RoundEntry e;
    e.file = std::move(file);
    e.loaded = true;
    e.verdict.passed = passed;
    e.track = std::move(track);
    e.driver = std::move(driver);
    e.rank_value = time;
    return e;
}

// File names of one track's ranked entries, in rank order.
std::vector<std::string> ranked_files(const TrackRanking& t) {
    std::vector<std::string> files;
    for (const RankedEntry& r : t.ranked) files.push_back(r.entry->file);
    return files;
}

TEST(LeagueRound, RankingGroupsByTrackBreaksTiesByFileAndKeepsEachDriversBest) {
    std::vector<RoundEntry> round = {
        entry("z.hlf", "Monza", "Ann", 83000),        entry("b.hlf", "Imola", "Ben", 90000),
        entry("a.hlf", "Monza", "Cem", 83000),         // tie with z: file name decides
        entry("c.hlf", "Monza", "Ann", 82000),         // Ann's better lap
        entry("d.hlf", "Monza", "Dan", 81000, false),  // not allowed
        entry("e.hlf", "Monza", "Eve", std::nullopt),  // no lap time
        entry("f.hlf", "Imola", "Ann", 89500),
    };
    // Stands for a file that could not be loaded. The trailing newline of its error is not kept,
    // as the not_allowed check below shows.
    round.push_back(failed_round_entry("g.hlf", "not a GPx data file\n"));

    Rules rules;
    // Default Rules keep only each driver's best lap, so Ann's z.hlf at 83000 ms gives way to her
    // c.hlf at 82000 ms.
    const RoundRanking best = rank_round(rules, round);
    // Tracks come in the order of their first ranked file: z.hlf is Ann's
    // slower lap and not ranked, so Imola (b.hlf) comes before Monza (a.hlf).
    ASSERT_EQ(best.tracks.size(), 2u);
    EXPECT_EQ(best.tracks[0].track, "Imola");
    // On Imola, Ann's 89500 ms beats Ben's 90000 ms.
    EXPECT_EQ(ranked_files(best.tracks[0]), (std::vector<std::string>{"f.hlf", "b.hlf"}));
    // Monza ranks only c.hlf and a.hlf. z.hlf is Ann's slower lap, d.hlf is not allowed, and e.hlf
    // has no time.
    EXPECT_EQ(ranked_files(best.tracks[1]), (std::vector<std::string>{"c.hlf", "a.hlf"}));
    EXPECT_EQ(best.tracks[1].ranked[1].position, 2);
    // Gap is measured from the leader: 83000 − 82000 = 1000 ms.
    EXPECT_EQ(best.tracks[1].ranked[1].gap, 1000);
    // Holds d.hlf (failed verdict) and g.hlf (failed load) in round order, so index 1 is g.hlf.
    ASSERT_EQ(best.not_allowed.size(), 2u);
    EXPECT_EQ(best.not_allowed[1]->error, "not a GPx data file");
    // Only e.hlf: it passed the rules but has no lap time to rank by.
    ASSERT_EQ(best.unranked.size(), 1u);

    // With every passing lap ranked, z.hlf, the first file of the round, is ranked on Monza, so
    // Monza now comes first.
    rules.best_per_driver = false;
    const RoundRanking all = rank_round(rules, round);
    EXPECT_EQ(all.tracks[0].track, "Monza");
    EXPECT_EQ(ranked_files(all.tracks[0]), (std::vector<std::string>{"c.hlf", "a.hlf", "z.hlf"}));
    // z.hlf ties a.hlf at 83000 ms and follows it by file name. It still gets position 3 rather
    // than sharing 2, and its gap is 83000 − 82000 = 1000.
    EXPECT_EQ(all.tracks[0].ranked[2].position, 3);
    EXPECT_EQ(all.tracks[0].ranked[2].gap, 1000);
}

// Names built to break each writer.
const std::string script_name = "<script>alert(1)</script>";
// A quote and an angle bracket that would close an HTML attribute and open a tag if written
// unescaped.
const std::string img_name = "\"><img src=x onerror=alert(1)>";
// A spreadsheet formula that also holds quotes and a comma for the CSV writer to quote.
const std::string formula_name = "=HYPERLINK(\"http://x\",\"y\")";

// Puts the hostile names into the track, driver, file and team fields of ranked entries. Its last
// entry fails, and its broken rule's value and message carry markup too.
std::vector<RoundEntry> hostile_round() {
    std::vector<RoundEntry> round = {
        entry("a&b.hlf", "N\xC3\xBCrburgring", script_name, 83456),
        entry("c.hlf", "N\xC3\xBCrburgring", img_name, 84000),
        entry("d.hlf", "+Track", formula_name, 85000),
        entry("e.hlf", "Monza", "@SUM(A1)", 86000),
        entry("f.hlf", "Monza", "-2+3", 86500),
        entry("g,\"h\".hlf", "Monza", "Line\nbreak", 87000),
        entry("bad.hlf", "Monza", script_name, 1000, false),
    };
    // Fields are key, value, test text and message; the JSON test reads this message back as
    // img_name.
    round.back().verdict.broken.push_back({"car_driver", Json(script_name), "equals \"x\"", img_name});
    // Only the first entry gets a team, car number and version, so its CSV row can be checked cell
    // by cell with the others left empty.
    round[0].team = "O'Neil";
    round[0].car_nr = 7;
    round[0].gpx_version = "GP4 1.02";
    return round;
}

// RFC 4180 fields of one CSV text, row by row.
std::vector<std::vector<std::string>> parse_csv(const std::string& csv) {
    // Starts with one open row, and each CR LF opens another. The pop_back at the end drops the
    // empty row that follows the final CR LF.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    // quoted is true while inside quotes. was_quoted marks that the current field opened with a
    // quote, so an empty quoted field left at the end is still seen as unterminated.
    bool quoted = false, was_quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote; a single quote closes
            // the field.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote may only open a field, never appear partway through an unquoted one.
            EXPECT_TRUE(field.empty()) << "quote inside an unquoted field";
            quoted = was_quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            was_quoted = false;
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            was_quoted = false;
            rows.emplace_back();
            ++i;
        } else {
            EXPECT_TRUE(c != '\n' && c != '\r') << "bare line break outside quotes";
            field += c;
        }
    }
    EXPECT_FALSE(quoted);
    // Text that does not end in CR LF leaves either characters or a quoted empty field pending
    // here.
    EXPECT_TRUE(field.empty() && !was_quoted) << "the last line must end in CR LF";
    rows.pop_back();
    return rows;
}

TEST(LeagueRound, CsvReadsBackAndKeepsFormulasText) {
    const std::vector<RoundEntry> round = hostile_round();
    // Default Rules rank by car_laptime and keep each driver's best lap.
    const std::string csv = results_csv(rank_round(Rules{}, round));
    const auto rows = parse_csv(csv);
    // A header row plus the six ranked entries; the not-allowed bad.hlf has no row. Tracks follow
    // their first ranked file, so the order is the first track, then +Track, then Monza.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"track", "position", "driver", "team", "engine", "car_nr", "laptime",
                                                 "laptime_ms", "gap_ms", "gpx_version", "file"}));
    // 83456 ms is written as 1:23.456. The leader's gap is 0, and the engine cell is empty because
    // no engine was set.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"N\xC3\xBCrburgring", "1", script_name, "O'Neil", "", "7", "1:23.456",
                                                 "83456", "0", "GP4 1.02", "a&b.hlf"}));
    EXPECT_EQ(rows[2][2], img_name);
    // 84000 − 83456 = 544 ms behind the leader.
    EXPECT_EQ(rows[2][8], "544");
    // Cells a spreadsheet would evaluate start with an apostrophe.
    EXPECT_EQ(rows[3][0], "'+Track");
    EXPECT_EQ(rows[3][2], "'" + formula_name);
    EXPECT_EQ(rows[4][2], "'@SUM(A1)");
    EXPECT_EQ(rows[5][2], "'-2+3");
    // The driver's line break comes back as '?'.
    EXPECT_EQ(rows[6][2], "Line?break");  // control characters show as '?', as everywhere
    // A file name with a comma and quotes reads back intact through CSV quoting.
    EXPECT_EQ(rows[6][10], "g,\"h\".hlf");
}

// Files that hold the same bytes are said in every format; a round without
// any keeps the formats as their readers know them.
TEST(LeagueRound, CopiesAreSaidInEveryFormat) {
    std::vector<RoundEntry> round = {
        entry("a.hlf", "Monza", "Ann", 83000),
        entry("b.hlf", "Monza", "Ben", 84000),
        entry("x,\"y\".hlf", "Monza", "Ann", 83000),
        entry("d.hlf", "Monza", "Ann", 83000, false),
    };
    // CSV of the same round with no copies marked, kept to compare rows with below.
    const std::string plain = results_csv(rank_round(Rules{}, round));
    // a.hlf, x,"y".hlf and d.hlf share group 1, even though d.hlf is not allowed.
    round[0].same_bytes_group = round[2].same_bytes_group = round[3].same_bytes_group = 1;
    const RoundRanking ranking = rank_round(Rules{}, round);
    ASSERT_EQ(ranking.same_bytes.size(), 1u);
    // Each group lists its members in round order, the not-allowed one included.
    EXPECT_EQ(ranking.same_bytes[0], (std::vector<const RoundEntry*>{&round[0], &round[2], &round[3]}));

    const auto rows = parse_csv(results_csv(ranking));
    // x,"y".hlf ties a.hlf at 83000 ms for Ann and loses on file name, so with best per driver
    // only a.hlf and b.hlf are ranked.
    ASSERT_EQ(rows.size(), 3u);  // Ann's copy is not ranked beside her file
    EXPECT_EQ(rows[0].back(), "same_bytes_as");
    // a.hlf's cell names the other members of its group, joined by ", ".
    EXPECT_EQ(rows[1].back(), "x,\"y\".hlf, d.hlf");
    EXPECT_EQ(rows[2].back(), "");
    // Only the column is new: the rows are those of the round without copies.
    const auto plain_rows = parse_csv(plain);
    // Compares each row without its last cell against the row of the round without copies.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].end() - 1), plain_rows[i]);

    // JSON writes each group as an array of all its file names, the first member included.
    EXPECT_EQ(Json::parse(results_json(ranking))["same_bytes"], Json::parse(R"([["a.hlf", "x,\"y\".hlf", "d.hlf"]])"));
    // A round with no groups writes no same_bytes key at all.
    EXPECT_FALSE(Json::parse(results_json(rank_round(Rules{}, hostile_round()))).contains("same_bytes"));
    // The HTML list names every member of the group, with the quotes escaped.
    EXPECT_NE(results_html(ranking).find("<li><span class=\"file\">a.hlf, x,&quot;y&quot;.hlf, d.hlf</span></li>"),
              std::string::npos);
}

// One file by several names is one; files of equal size are told apart by
// their bytes, and only loaded files are compared.
TEST(LeagueRound, RoundFilesAreASetAndCopiesAreFoundByTheirBytes) {
    // The folder is named after the process id so separate runs do not meet, and it is removed
    // first to clear anything left from an earlier run.
    const fs::path dir = fs::temp_directory_path() / ("quelbix_round_files_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string a = (dir / "a.hlf").string(), b = (dir / "b.hlf").string(), c = (dir / "c.hlf").string(),
                      d = (dir / "d.hlf").string(), e = (dir / "e.hlf").string();
    // a, b and d share bytes; c and e share other bytes of the same length, so the size alone
    // cannot group them.
    std::ofstream(a) << "same bytes";
    std::ofstream(b) << "same bytes";
    std::ofstream(c) << "same bytez";  // the same size
    std::ofstream(d) << "same bytes";
    std::ofstream(e) << "same bytez";
    // a_again reaches a.hlf through "." as a second name for one file. gone.hlf is never created.
    const std::string a_again = (dir / "." / "a.hlf").string(), gone = (dir / "gone.hlf").string();

    const std::vector<std::string> names = {a, gone, b, a_again, c, gone, d, e, a};
    const DistinctFiles distinct = distinct_files(names);
    // a_again and the second a are left out, while gone is kept both times it is named. The order
    // of first naming is kept.
    EXPECT_EQ(distinct.names, (std::vector<std::string>{a, gone, b, c, gone, d, e}));
    ASSERT_EQ(distinct.left_out.size(), 2u);
    EXPECT_EQ(distinct.left_out[0].name, a_again);
    // Each left-out name records the first name under which its file was kept.
    EXPECT_EQ(distinct.left_out[0].first, a);

    std::vector<RoundEntry> round;
    for (const std::string& name : distinct.names) round.push_back(entry(name, "Monza", "Ann", 83000));
    // Indices 1 and 5 of the distinct names are gone and d.
    round[1] = failed_round_entry(gone, "could not open");
    round[5] = failed_round_entry(d, "not loaded");  // d's bytes are a's, but it was not judged
    // Takes the names in the same order as the entries of the round.
    mark_same_bytes(round, distinct.names);
    std::vector<int> groups;
    for (const RoundEntry& r : round) groups.push_back(r.same_bytes_group);
    // Groups are numbered from 1 in order of their first member: a and b form 1, c and e form 2.
    // The failed entries get 0, even d, whose bytes match a's.
    EXPECT_EQ(groups, (std::vector<int>{1, 0, 1, 2, 0, 0, 2}));
    fs::remove_all(dir);
}

// Runs a shell command and returns all it writes to standard output. A non-zero status from pclose
// is put in front of the output, so a comparison with "" shows both.
std::string run_and_read(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

TEST(LeagueRound, HtmlEscapesEveryNameAndParsesCleanly) {
    std::vector<RoundEntry> round = hostile_round();
    // Groups a&b.hlf with g,"h".hlf, so the names in the list of copies have to be escaped too.
    round[0].same_bytes_group = round[5].same_bytes_group = 1;  // the list of copies too
    const std::string html = results_html(rank_round(Rules{}, round));
    EXPECT_NE(html.find("a&amp;b.hlf, g,&quot;h&quot;.hlf"), std::string::npos);
    // No tag from the names may open, in any field.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("a&amp;b.hlf"), std::string::npos);
    // The team's apostrophe is written as a numeric reference.
    EXPECT_NE(html.find("O&#39;Neil"), std::string::npos);

    // The escaping checks above run even where xmllint is missing; only the parser checks are
    // skipped.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    const fs::path path = fs::temp_directory_path() / ("quelbix_results_" + std::to_string(getpid()) + ".html");
    std::ofstream(path, std::ios::binary) << html;
    // Well-formed as XML, and clean to an HTML parser: no error, no warning.
    EXPECT_EQ(run_and_read("xmllint --noout " + path.string() + " 2>&1"), "");
    EXPECT_EQ(run_and_read("xmllint --html --noout " + path.string() + " 2>&1"), "");
    fs::remove(path);
}

TEST(LeagueRound, JsonResultsReadBack) {
    const std::vector<RoundEntry> round = hostile_round();
    const Json doc = Json::parse(results_json(rank_round(Rules{}, round)));
    // The driver comes back as the exact original text, markup and all.
    EXPECT_EQ(doc["tracks"][0]["results"][0]["driver"], script_name);
    // Second Nürburgring result: 84000 − 83456 = 544 ms.
    EXPECT_EQ(doc["tracks"][0]["results"][1]["gap_ms"], 544);
    // The broken rule's message of the not-allowed bad.hlf survives as a JSON string unchanged.
    EXPECT_EQ(doc["not_allowed"][0]["broken"][0]["message"], img_name);
}

TEST(LeagueRound, ResultsAreWrittenWholeOrNotAtAll) {
    const fs::path dir = fs::temp_directory_path() / ("quelbix_atomic_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "round.csv").string();
    std::ofstream(path) << "earlier results";

    // An empty string means success; a failure returns its message.
    EXPECT_EQ(write_file_atomically(path, "new results"), "");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new results");

    // A folder that cannot be written leaves the earlier file and no
    // temporary file behind (unless the tests run as root, who may write).
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // Checked after the change, since root may still write and then the refusal below does not
    // happen.
    const bool writable = ::access(dir.c_str(), W_OK) == 0;
    const std::string error = write_file_atomically(path, "half");
    // Restored before any check, so the later listing and the final remove_all can proceed.
    fs::permissions(dir, fs::perms::owner_all);
    if (!writable) {
        // The message carries the path and the system's reason.
        EXPECT_EQ(error, "could not write '" + path + "': Permission denied");
        std::ifstream again(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "new results");
    }
    // Exactly one entry, round.csv: neither write left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A missing parent folder is an error; it is not created.
    EXPECT_NE(write_file_atomically((dir / "missing" / "x.csv").string(), "x"), "");
    fs::remove_all(dir);
}

TEST(LeagueRound, ResultsFormatFollowsTheExtension) {
    EXPECT_EQ(results_format_of("r.csv"), ResultsFormat::csv);
    // The extension is matched without regard to case.
    EXPECT_EQ(results_format_of("R.HTML"), ResultsFormat::html);
    EXPECT_EQ(results_format_of("out/r.json"), ResultsFormat::json);
    // An unknown extension gives an empty result.
    EXPECT_FALSE(results_format_of("r.txt"));
    // Only the last path part counts, so a folder named r.csv gives no format.
    EXPECT_FALSE(results_format_of("r.csv/x"));
    // A bare "csv" has no dot and so no extension.
    EXPECT_FALSE(results_format_of("csv"));
}

}  // namespace
}  // namespace quelbix
