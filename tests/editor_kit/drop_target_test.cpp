// The window's file drop target: its two routes and their switches, what a drag is answered, and
// the delayed registration after the show. Drags are sent to the real window as the toolkit
// delivers them; the test thread runs the kit's UI loop (offscreen) and serves it while waiting.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor_kit/drop_target.h"
#include "editor_kit/param_display.h"
#include "editor_kit/ui_loop.h"
#include "editor_kit/window_bridge.h"
#include "main_window.h"

// Sends made-up drag events straight to a real window and compares the accept flag, the chosen
// action and the paths handed to a handler with what each case expects. A target can be served by
// the scene's drop area, by an event filter on the window, or by both, and environment switches
// turn either off. The fixture clears those switches and builds a window; a test then sets
// switches, registers a target and sends enter, move and drop in that order. The later tests go
// through the window attach and its delayed registration, which takes effect only while the test
// thread serves the UI loop.
Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace {

using namespace std::chrono_literals;

// The fixture unsets each of these around every window, so a switch that a test sets has to be
// listed here or it leaks into the tests after it.
constexpr const char* switches[] = {"TARVEX_NO_DROP", "TARVEX_DROP_NO_OLE",
                                    "TARVEX_DROP_NO_SUBCLASS"};

// The static is initialised once per process, so every test shares one loop and a failed opening
// is reported again to each caller. The inner check is EXPECT_TRUE because ASSERT_TRUE needs a
// function returning void, and the lambda returns the result.
void open_loop_once() {
    static const bool opened = [] {
        std::string error;
        const bool ok = editor_kit::open_ui_loop(&error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    ASSERT_TRUE(opened);
}

// The caller keeps ownership: drag events hold only the raw pointer, so the data has to outlive
// the whole enter, move and drop sequence.
std::unique_ptr<QMimeData> files(const QStringList& urls) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& u : urls)
        list.append(QUrl(u));
    data->setUrls(list);
    return data;
}

std::unique_ptr<QMimeData> text(const QString& t) {
    auto data = std::make_unique<QMimeData>();
    data->setText(t);
    return data;
}

struct Answer {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Offers move as well, so an accepted copy is the target's own choice.
constexpr Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
// The middle of the 1320 x 780 design canvas: 1320 / 2 = 660 and 780 / 2 = 390.
const QPointF inside{660, 390};

// sendEvent returns after the handlers have run, so the event already holds their answer when it
// is read. A temporary event passed in has a name here, which lets its address be taken.
template <class Event>
Answer send(QQuickWindow* w, Event&& e) {
    QCoreApplication::sendEvent(w, &e);
    return {e.isAccepted(), e.dropAction()};
}
Answer enter(QQuickWindow* w, QMimeData* d) {
    return send(w, QDragEnterEvent(inside.toPoint(), offered, d, Qt::LeftButton, {}));
}
// Moves 5 px each way from the point of entry, to (665, 395), where the drop then lands too.
Answer move(QQuickWindow* w, QMimeData* d) {
    return send(w, QDragMoveEvent(inside.toPoint() + QPoint(5, 5), offered, d, Qt::LeftButton, {}));
}
Answer drop(QQuickWindow* w, QMimeData* d) {
    return send(w, QDropEvent(inside + QPointF(5, 5), offered, d, Qt::LeftButton, {}));
}
// Ends a drag that was refused, so that the next enter starts a new one. A leave carries no
// action, hence no Answer.
void leave(QQuickWindow* w) {
    QDragLeaveEvent e;
    QCoreApplication::sendEvent(w, &e);
}

class DropTargetTest : public testing::Test {
  protected:
    // Tests also call this themselves to get a fresh window: the assignment to window_ destroys
    // the one before. Switches set earlier are lost here, so a test sets its own after this call.
    void SetUp() override {
        open_loop_once();
        for (const char* s : switches)
            ::unsetenv(s);
        auto created = editor_kit::create_main_window();
        ASSERT_TRUE(created) << created.error();
        window_ = std::move(*created);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(qwin()));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a switch left set would reach the next
        // test.
        for (const char* s : switches)
            ::unsetenv(s);
    }
    QQuickWindow* qwin() const { return window_->window(); }
    QQuickItem* area() const { return qwin()->findChild<QQuickItem*>("FileDropArea"); }
    bool area_registered() const { return area() && area()->property("registered").toBool(); }
    bool filter_installed() const { return qwin()->findChild<QObject*>("file_drop_filter"); }
    // The handler holds its own share of the list rather than a pointer to the fixture, so it
    // stays valid for as long as the window keeps it. The list survives a new SetUp, which is why
    // tests clear it before a drag.
    drop_target::DropHandler recorder() {
        return [paths = paths_](std::string p) { paths->push_back(std::move(p)); };
    }

    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<std::vector<std::string>> paths_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(DropTargetTest, EachRouteAcceptsFilesWithCopyAndHandsOnOnlyTheFirst) {
    struct Route {
        const char* name;
        bool no_ole, no_subclass;
    };
    // Either route alone behaves as both together; with both off nothing takes a drag.
    const Route routes[] = {{"both", false, false},
                            {"TARVEX_DROP_NO_OLE", true, false},
                            {"TARVEX_DROP_NO_SUBCLASS", false, true},
                            {"neither", true, true}};
    struct Drag {
        const char* name;
        QStringList urls;   // empty: a text drag
        std::string first;  // empty: carries no file
    };
    // Expected paths are percent-decoded UTF-8: "a%20b.wav" becomes "a b.wav". The non-ASCII
    // literal is split after \x91 because a hex escape takes in every hex digit that follows, and
    // the "a" of "and" is one.
    const Drag drags[] = {
        {"two files", {"file:///tmp/a%20b.wav", "file:///tmp/c.wav"}, "/tmp/a b.wav"},
        {"text", {}, ""},
        {"remote url only", {"https://example.org/x.wav"}, ""},
        // The files among the URLs count, not the URLs.
        {"remote then file", {"https://example.org/x.wav", "file:///tmp/d.wav"}, "/tmp/d.wav"},
        {"non-ASCII name",
         {"file:///tmp/%C3%91and%C3%BA.wav"},
         "/tmp/\xC3\x91"
         "and\xC3\xBA.wav"},
        // Bytes that are not UTF-8 arrive as U+FFFD.
        {"invalid UTF-8 byte", {"file:///tmp/x%FF.wav"}, "/tmp/x\xEF\xBF\xBD.wav"},
    };
    for (const Route& r : routes) {
        SetUp();
        // Set between SetUp, which clears the switches, and register_target, whose outcome depends
        // on them.
        if (r.no_ole) ::setenv("TARVEX_DROP_NO_OLE", "", 1);  // present with the empty value
        if (r.no_subclass) ::setenv("TARVEX_DROP_NO_SUBCLASS", "1", 1);
        drop_target::register_target(qwin(), recorder());
        EXPECT_EQ(area_registered(), !r.no_ole) << r.name;
        EXPECT_EQ(filter_installed(), !r.no_subclass) << r.name;
        const bool takes_drags = !(r.no_ole && r.no_subclass);

        for (const Drag& d : drags) {
            SCOPED_TRACE(std::string(r.name) + " / " + d.name);
            paths_->clear();
            auto data = d.urls.isEmpty() ? text("hello") : files(d.urls);
            const bool carries = !d.first.empty();
            const Answer entered = enter(qwin(), data.get());
            // Both conditions count: "remote then file" is accepted on the "both" route because it
            // carries /tmp/d.wav, "remote url only" is refused there, and on "neither" even "two
            // files" is refused.
            EXPECT_EQ(entered.accepted, takes_drags && carries);
            if (!entered.accepted) {
                leave(qwin());
                EXPECT_TRUE(paths_->empty());
                continue;
            }
            EXPECT_EQ(entered.action, Qt::CopyAction);
            const Answer moved = move(qwin(), data.get());
            EXPECT_TRUE(moved.accepted);
            EXPECT_EQ(moved.action, Qt::CopyAction);
            const Answer dropped = drop(qwin(), data.get());
            EXPECT_TRUE(dropped.accepted);
            EXPECT_EQ(dropped.action, Qt::CopyAction);
            // Comparing the whole list also catches a double delivery: with both routes on, a drop
            // handled by each would leave two entries.
            EXPECT_EQ(*paths_, std::vector<std::string>{d.first});
        }
        TearDown();
    }
}

TEST_F(DropTargetTest, RegisteringAgainReplacesTheHandler) {
    // The first pass has both routes on, the second only the event filter, so replacement is
    // checked with and without the drop area.
    for (const bool no_ole : {false, true}) {
        SetUp();
        if (no_ole) ::setenv("TARVEX_DROP_NO_OLE", "", 1);
        auto first = std::make_shared<int>(0);
        drop_target::register_target(qwin(), [first](std::string) { ++*first; });
        drop_target::register_target(qwin(), recorder());
        paths_->clear();
        auto data = files({"file:///tmp/a.wav"});
        ASSERT_TRUE(enter(qwin(), data.get()).accepted);
        drop(qwin(), data.get());
        // A handler that was added instead of replaced would show here as a count of 1, even if
        // the recorder got its path.
        EXPECT_EQ(*first, 0) << no_ole;
        EXPECT_EQ(*paths_, std::vector<std::string>{"/tmp/a.wav"}) << no_ole;
        TearDown();
    }
}

TEST(DropRegisterFailure, LineCarriesBothCodesInShortLowercaseHex) {
    EXPECT_EQ(drop_target::register_failure_line(0x80040102, 0x80040100),
              "[drop] RegisterDragDrop falló: 0x80040102 (revoke previo: 0x80040100)");
    // Small codes show that the digits are not padded to eight: 0xABC gives 0xabc and 0 gives 0x0.
    EXPECT_EQ(drop_target::register_failure_line(0xABC, 0x0),
              "[drop] RegisterDragDrop falló: 0xabc (revoke previo: 0x0)");
}

TEST(DropRegisterFailure, WindowWithoutDropAreaWritesTheLineAndStillTakesFilesItself) {
    open_loop_once();
    QQuickWindow plain;
    plain.resize(200, 200);
    plain.show();
    std::vector<std::string> got;
    testing::internal::CaptureStderr();
    drop_target::register_target(&plain, [&got](std::string p) { got.push_back(std::move(p)); });
    // The log's line, on standard error here.
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the end is compared, since the log puts a prefix closing with "] " before the message.
    EXPECT_TRUE(
        err.ends_with("] [drop] RegisterDragDrop falló: 0x80040102 (revoke previo: 0x80040100)\n"))
        << err;
    auto data = files({"file:///tmp/a.wav"});
    // This window is 200 x 200, so the shared point (660, 390) would lie outside it.
    QDragEnterEvent e(QPoint(10, 10), offered, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&plain, &e);
    EXPECT_TRUE(e.isAccepted());
    QDropEvent d(QPointF(10, 10), offered, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&plain, &d);
    EXPECT_EQ(got, std::vector<std::string>{"/tmp/a.wav"});

    drop_target::register_target(nullptr, [](std::string) { FAIL(); });  // silently nothing
}

TEST_F(DropTargetTest, ShownWindowRegistersOnTheUiThreadAfterTheDelayAndDropsChangeNothing) {
    // Every window callback is watched: a drop must raise none of them.
    int callbacks = 0;
    auto& cb = window_->callbacks();
    cb.param_changed = [&](const std::string&, int, float) { ++callbacks; };
    cb.param_toggled = [&](const std::string&, int, bool) { ++callbacks; };
    cb.preset_step = [&](int) { ++callbacks; };
    cb.preset_selected = [&](const std::string&) { ++callbacks; };
    cb.preset_save_as = [&](const std::string&) { ++callbacks; };
    cb.bypass_toggled = [&](bool) { ++callbacks; };
    cb.ab_selected = [&](const std::string&) { ++callbacks; };
    cb.undo = [&] { ++callbacks; };
    cb.redo = [&] { ++callbacks; };
    cb.note_on = [&](int, float) { ++callbacks; };
    cb.note_off = [&](int) { ++callbacks; };

    // SetUp has already shown the window; hiding it lets the visibility check below prove that the
    // attach shows it.
    window_->hide();
    auto data = files({"file:///tmp/a.wav", "file:///tmp/b.wav"});
    // Taken before the attach, so the time measured can't come out shorter than the delay itself,
    // however slow the machine.
    const auto shown_at = std::chrono::steady_clock::now();
    editor_kit::ui_attach_window(std::this_thread::get_id(), QPointer<MainWindow>(window_.get()));
    EXPECT_TRUE(qwin()->isVisible());
    // Serves the loop while it waits, so a registration posted without delay would be seen. The
    // check needs a registration delay clearly longer than these 50 ms.
    QTest::qWait(50);
    EXPECT_FALSE(area_registered());
    EXPECT_FALSE(enter(qwin(), data.get()).accepted);  // nothing takes files before
    leave(qwin());

    // Registered only by a closure the UI loop runs on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area_registered(); }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - shown_at, drop_target::registration_delay);
    EXPECT_TRUE(filter_installed());

    const QVariant preset = window_->get("preset_name");
    const QVariant cutoff = window_->get("filter_cutoff");
    const Answer entered = enter(qwin(), data.get());
    EXPECT_TRUE(entered.accepted);
    EXPECT_EQ(entered.action, Qt::CopyAction);
    EXPECT_EQ(drop(qwin(), data.get()).action, Qt::CopyAction);
    // Runs whatever the drop may have queued, so that a callback raised late is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(window_->get("preset_name"), preset);
    EXPECT_EQ(window_->get("filter_cutoff"), cutoff);
}

TEST_F(DropTargetTest, NoDropSwitchStartsNoRegistration) {
    window_->hide();
    ::setenv("TARVEX_NO_DROP", "", 1);
    editor_kit::ui_attach_window(std::this_thread::get_id(), QPointer<MainWindow>(window_.get()));
    EXPECT_TRUE(qwin()->isVisible());
    // A marker posted well after a registration would have been.
    auto marker = std::make_shared<std::atomic<bool>>(false);
    // The marker is shared because the detached thread and its posted closure can outlive this
    // test if the wait below times out.
    editor_kit::spawn_detached([marker] {
        std::this_thread::sleep_for(drop_target::registration_delay + 100ms);
        editor_kit::post_to_ui([marker] { marker->store(true); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker->load(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(area_registered());
    EXPECT_FALSE(filter_installed());
}

TEST_F(DropTargetTest, RegistrationClosureActsOnlyOnTheOwnerThreadWhileTheWindowExists) {
    const QPointer<MainWindow> weak(window_.get());
    // The owner's id is captured on the test thread. Read inside the body, it would be the new
    // thread's own id, and the call would count as coming from the owner.
    std::thread other([owner = std::this_thread::get_id(), weak] {
        editor_kit::ui_register_drop_target(owner, weak);
    });
    other.join();
    // A default-constructed id belongs to no running thread, so it can't match this one.
    editor_kit::ui_register_drop_target(std::thread::id(), weak);  // not the owner
    EXPECT_FALSE(area_registered());
    EXPECT_FALSE(filter_installed());

    // The delay thread's post finds the window gone.
    editor_kit::drop_thread_main(std::this_thread::get_id(), weak, 0ms);
    // The order matters: the closure is posted while the window exists, the window goes, and only
    // then does processEvents run the closure. Serving the loop before the reset would register
    // the target.
    window_.reset();
    EXPECT_TRUE(weak.isNull());
    QCoreApplication::processEvents();

    // On the owner thread with the window there, it registers.
    SetUp();
    // The old weak pointer stays null after the reset, so the new window needs its own. The call
    // registers directly, with no loop to serve before the checks.
    editor_kit::ui_register_drop_target(std::this_thread::get_id(),
                                        QPointer<MainWindow>(window_.get()));
    EXPECT_TRUE(area_registered());
    EXPECT_TRUE(filter_installed());
}

}  // namespace
