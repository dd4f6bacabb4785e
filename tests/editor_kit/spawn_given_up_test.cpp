// A spawn that stops waiting before the UI thread has reported fails, and the window that the
// UI thread builds afterwards is released unshown: nobody would take its close. One UI loop per
// process, so this is a test program of its own.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <stop_token>

#include "editor_kit/editor_kit.h"
#include "editor_kit/ui_loop.h"
#include "kit_fakes.h"
#include "spawned_window.h"

namespace {

using namespace std::chrono_literals;

// The UI thread's windows once its loop has run everything queued before: the setup runs before
// the loop, and the show it posts precedes the second of these two turns.
std::optional<qsizetype> windows_after_the_setup() {
    auto result = std::make_shared<std::promise<qsizetype>>();
    auto windows = result->get_future();
    if (!editor_kit::post_to_ui([result] {
            editor_kit::post_to_ui(
                [result] { result->set_value(QGuiApplication::topLevelWindows().size()); });
        })) {
        return std::nullopt;
    }
    if (windows.wait_for(10s) != std::future_status::ready) return std::nullopt;
    return windows.get();
}

TEST(SpawnGivenUp, FailsAndTheWindowThatComesLaterIsNeverShown) {
    const auto appdata = spawned_window::prepare("kit_spawn_given_up_appdata");
    auto params = std::make_shared<SynthParams>();
    std::stop_source stop;
    stop.request_stop();  // the program is ending while the window is set up
    auto spawned = editor_kit::spawn_editor(params, spawned_window::editor_shared(),
                                            std::make_shared<kit_fakes::FakeContext>(params),
                                            stop.get_token());
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().message, "stopped while waiting for the editor window");

    ASSERT_TRUE(spawned_window::eventually([] { return editor_kit::ui_loop_running(); }));
    EXPECT_EQ(windows_after_the_setup(), 0);
    std::filesystem::remove_all(appdata);
}

}  // namespace
