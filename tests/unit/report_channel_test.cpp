// The report channel itself: the cut of one formatted call at 1023
// characters and the internal-error text, which goes out unframed in both
// modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "container/game_file.h"
#include "recording_sink.h"
#include "report/report.h"

namespace quelbix {
namespace {

// Runs `during` once, inside a report run (on the run's first text), so
// that the channel's calls reach this sink; their output comes first.
class HookedSink : public testing::RecordingSink {
public:
    explicit HookedSink(std::function<void()> during) : during_(std::move(during)) {}
    void text(std::string_view text) override {
        if (during_) std::exchange(during_, nullptr)();
        RecordingSink::text(text);
    }

private:
    std::function<void()> during_;
};

// Output of `during` alone, run inside the report of an empty file.
std::string channel_output(std::function<void()> during) {
    GameFile empty;
    HookedSink sink(std::move(during));
    testing::RecordingSink whole_report;
    run_report(&empty, 3, 0, whole_report);
    run_report(&empty, 3, 0, sink);
    EXPECT_EQ(sink.out.substr(sink.out.size() - whole_report.out.size()), whole_report.out);
    return sink.out.substr(0, sink.out.size() - whole_report.out.size());
}

TEST(ReportChannel, OneCallIsCutAt1023Characters) {
    const std::string long_text(2000, 'x');
    int text_length = 0;
    const std::string out = channel_output([&] {
        text_length = report_text("%s", long_text.c_str());
        report_value("car_driver", long_text.c_str());
    });
    EXPECT_EQ(out, std::string(1023, 'x') + "car_driver: " + std::string(1023, 'x') + "\n");
    EXPECT_EQ(text_length, 1023);
}

TEST(ReportChannel, InternalErrorIsPlainTextWithItsCodeEndingTheFirstLine) {
    const std::string out = channel_output([] { report_internal_error(1); });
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

}  // namespace
}  // namespace quelbix
