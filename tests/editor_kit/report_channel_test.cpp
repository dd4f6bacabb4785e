// The spawn's wait for the UI thread's report: each way it ends, and a report that comes after
// the wait gave up is refused (its sender then drops the window it announces).
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "editor_kit/report_channel.h"

namespace {

using namespace std::chrono_literals;
using editor_kit::ReportWaitEnd;
using Channel = editor_kit::ReportChannel<int>;

TEST(ReportChannel, EndsWithTheReportTheSendersEndATimeOutOrAStopAndRefusesLateReports) {
    struct Case {
        const char* name;
        // Acts on the sender and the stop source from another thread, 50 ms into the wait.
        void (*act)(std::optional<Channel::Sender>&, std::stop_source&);
        std::expected<int, ReportWaitEnd> ended;
    };
    const Case cases[] = {
        {"report", [](auto& s, auto&) { EXPECT_TRUE(s->send(7)); }, 7},
        {"sender gone", [](auto& s, auto&) { s.reset(); }, std::unexpected(ReportWaitEnd::closed)},
        {"stop", [](auto&, auto& stop) { stop.request_stop(); },
         std::unexpected(ReportWaitEnd::stopped)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        std::optional<Channel::Sender> sender(channel.sender());
        Channel::Receiver receiver = channel.receiver();
        std::stop_source stop;
        std::thread other([&] {
            std::this_thread::sleep_for(50ms);
            c.act(sender, stop);
        });
        EXPECT_EQ(receiver.receive(10s, stop.get_token()), c.ended);
        other.join();
        if (sender) {
            EXPECT_FALSE(sender->send(1)) << "a second report, or one after a stop";
        }
    }

    // No report within the limit: the wait gives up, and the late report is refused.
    Channel channel;
    Channel::Sender sender = channel.sender();
    Channel::Receiver receiver = channel.receiver();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(receiver.receive(100ms), std::unexpected(ReportWaitEnd::timed_out));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
    EXPECT_FALSE(sender.send(1));

    // Only the first report counts.
    Channel twice;
    Channel::Sender first = twice.sender();
    Channel::Receiver waits = twice.receiver();
    EXPECT_TRUE(first.send(1));
    EXPECT_FALSE(first.send(2));
    EXPECT_EQ(waits.receive(0ms), 1);
}

}  // namespace
