// Shared set-up of the tests that spawn the real editor on a UI thread of its own (offscreen):
// the environment it opens in, the editor's shared records, and running code on its window from
// the test thread.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "editor_kit/ui_loop.h"
#include "plugin/src/editor/editor_shared.h"

namespace spawned_window {

using namespace std::chrono_literals;

// An empty settings folder named `name` (no preset bank file) and the offscreen platform;
// returns the folder, which the test removes at its end.
inline std::filesystem::path prepare(const std::string& name) {
    const auto appdata = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::create_directories(appdata);
    ::setenv("APPDATA", appdata.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return appdata;
}

inline std::shared_ptr<EditorShared> editor_shared() {
    return std::make_shared<EditorShared>(
        EditorShared{std::make_shared<std::atomic<std::uint32_t>>(0), std::make_shared<HeldNotes>(),
                     std::make_shared<KeyEventQueue>()});
}

// [UI thread] The editor's window, or null.
inline QQuickWindow* main_window() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->objectName() == "MainWindow")
            return q;
    return nullptr;
}

// Runs `act` on the editor's window on the UI thread and waits for its result; nothing when
// there is no window or the UI thread did not answer within 5 s.
template <class F>
auto on_ui_window(F act) -> std::optional<decltype(act(std::declval<QQuickWindow&>()))> {
    using R = decltype(act(std::declval<QQuickWindow&>()));
    auto result = std::make_shared<std::promise<std::optional<R>>>();
    auto future = result->get_future();
    const bool posted = editor_kit::post_to_ui([result, act] {
        QQuickWindow* w = main_window();
        result->set_value(w ? std::optional<R>(act(*w)) : std::nullopt);
    });
    if (!posted || future.wait_for(5s) != std::future_status::ready) return std::nullopt;
    return future.get();
}

// Polls `done` every 10 ms for up to 3 s.
template <class P>
bool eventually(P done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace spawned_window
