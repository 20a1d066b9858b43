// The report context itself: the cut of one formatted call at 1023
// characters, the internal-error text, which goes out unframed in every
// form, and reports that share nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "container/game_file.h"
#include "recording_sink.h"
#include "report/report.h"

namespace quelbix {
namespace {

// What `write` writes through a report of the given form, with the
// console's default framing.
std::string written(ReportForm form, const std::function<void(Report&)>& write) {
    testing::RecordingSink sink;
    Report report(sink, form, 3);
    write(report);
    return sink.out;
}

TEST(ReportChannel, OneCallIsCutAt1023Characters) {
    const std::string long_text(2000, 'x');
    const std::string out = written(ReportForm::keyed, [&](Report& r) {
        r.text("%s", long_text.c_str());
        r.value("car_driver", long_text.c_str());
    });
    EXPECT_EQ(out, std::string(1023, 'x') + "car_driver: " + std::string(1023, 'x') + "\n");
}

TEST(ReportChannel, InternalErrorIsPlainTextWithItsCodeEndingTheFirstLine) {
    for (const ReportForm form : {ReportForm::text, ReportForm::keyed, ReportForm::silent}) {
        const std::string out = written(form, [](Report& r) { r.internal_error(1); });
        const std::string head =
            "*** Internal error! Error code 1\n"
            "Please report this error to the author by sending the error code above and\n"
            "the hotlap/saved game that caused it to ";
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        const std::string address = out.substr(head.size());
        ASSERT_GE(address.size(), 3u);
        EXPECT_EQ(address.substr(address.size() - 2), "\n\n");
        EXPECT_NE(address.find('@'), std::string::npos) << address;
        EXPECT_EQ(address.find('\n'), address.size() - 2) << address;
    }
}

// Reports share nothing: one report's values never reach another's sink,
// even when both run at once, interleaved.
TEST(ReportChannel, ReportsInterleavedKeepToTheirOwnSinks) {
    testing::RecordingSink a_sink, b_sink;
    Report a(a_sink, ReportForm::keyed, 3), b(b_sink, ReportForm::text, 0);
    a.value("car_nr", 1);
    b.text("b1\n");
    a.text("a1\n");
    b.value("car_nr", 2);
    EXPECT_EQ(a_sink.out, "car_nr: 1\na1\n");
    EXPECT_EQ(b_sink.out, "b1\ncar_nr: 2\n");
}

}  // namespace
}  // namespace quelbix
