// Frame time of the editor window while a knob is dragged, under each of Qt Quick's scene graphs,
// on a private X server (Xvfb) as a machine without a GPU has it: OpenGL through Mesa's software
// rasterizer, or the software scene graph.
//
// Run without arguments, the program starts Xvfb and runs itself once per scene graph ("auto" is
// the editor's own start-up choice); each run drags the FREQ knob of a shown window and times,
// for every pointer move, how long until the window has swapped in the frame that shows it.
#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_kit/scene_graph_choice.h"
#include "main_window.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/x_server.h"

Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kGraphVariable = "MJZ_BENCH_SCENE_GRAPH";

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

double percentile(std::vector<double> values, double p) {
    std::ranges::sort(values);
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// Drags the knob up and down by 2 pixels a move; the manual time of an iteration is the time
// from one move until the frame that shows it was swapped.
void BM_knob_drag(benchmark::State& state, MainWindow* window) {
    QQuickWindow* w = window->window();
    QQuickItem* knob = find_item(w->contentItem(), "FilterCutoffKnob");
    if (!knob) {
        state.SkipWithError("no FREQ knob");
        return;
    }
    const QPoint centre =
        knob->mapToScene(QPointF(knob->width() / 2, knob->height() / 2)).toPoint();

    std::atomic<int> swaps{0};
    std::atomic<Clock::rep> swapped_at{0};
    QEventLoop wait;
    // Stamped on the thread that swaps (the render thread of the threaded loop); the queued
    // connection then wakes the waiting loop here.
    const auto stamp = QObject::connect(
        w, &QQuickWindow::frameSwapped, w,
        [&] {
            swapped_at.store(Clock::now().time_since_epoch().count());
            swaps.fetch_add(1);
        },
        Qt::DirectConnection);
    const auto wake = QObject::connect(
        w, &QQuickWindow::frameSwapped, &wait, [&] { wait.quit(); }, Qt::QueuedConnection);

    int step = 0;
    // One move and its frame; nothing when no frame came within a second.
    auto move = [&]() -> std::optional<double> {
        const int before = swaps.load();
        const int offset = 2 * (step % 60 < 30 ? step % 30 : 30 - step % 30);
        ++step;
        const Clock::time_point start = Clock::now();
        QTest::mouseMove(w, centre - QPoint(0, offset));
        QTimer::singleShot(1000, &wait, [&] { wait.quit(); });
        while (swaps.load() == before && Clock::now() - start < 1s)
            wait.exec();
        if (swaps.load() == before) return std::nullopt;
        const Clock::time_point at{Clock::duration(swapped_at.load())};
        return std::chrono::duration<double>(at - start).count();
    };

    QTest::mousePress(w, Qt::LeftButton, {}, centre);
    for (int i = 0; i < 20; ++i)
        move();  // warm-up: glyphs, caches
    std::vector<double> frames;
    for (auto _ : state) {
        const std::optional<double> frame = move();
        if (!frame) {
            state.SkipWithError("a pointer move drew no frame");
            break;
        }
        frames.push_back(*frame);
        state.SetIterationTime(*frame);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, centre);
    QObject::disconnect(stamp);
    QObject::disconnect(wake);
    if (frames.empty()) return;
    state.counters["median_ms"] = percentile(frames, 0.5) * 1e3;
    state.counters["p90_ms"] = percentile(frames, 0.9) * 1e3;
    state.SetLabel(QQuickWindow::sceneGraphBackend().isEmpty()
                       ? "opengl scene graph"
                       : QQuickWindow::sceneGraphBackend().toStdString() + " scene graph");
}

// One run on the display of DISPLAY, under the scene graph that `graph` names.
int run_graph(const std::string& graph, int argc, char** argv) {
    if (graph == "opengl") qputenv("QSG_RHI_BACKEND", "opengl");
    if (graph == "software") qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (graph == "auto") editor_kit::choose_scene_graph();
    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "window_frame_bench: %s\n", created.error().c_str());
        return 1;
    }
    (*created)->show();
    if (!QTest::qWaitForWindowExposed((*created)->window())) return 1;
    QTest::qWait(200);
    benchmark::RegisterBenchmark(("BM_knob_drag/" + graph).c_str(), BM_knob_drag, created->get())
        ->UseManualTime()
        ->Iterations(300)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* graph = std::getenv(kGraphVariable)) return run_graph(graph, argc, argv);

    test::TempDir dir;
    test::XServer x(dir);
    if (!x.wait_until_ready(10s)) {
        std::fprintf(stderr, "window_frame_bench: Xvfb did not start: %s\n", x.log().c_str());
        return 1;
    }
    std::vector<std::string> args(argv, argv + argc);
    args[0] = "/proc/self/exe";
    int status = 0;
    for (const char* graph : {"auto", "opengl", "software"}) {
        // The user's own choice is removed, so "auto" is the editor's choice on this machine.
        test::ChildProcess run(args,
                               {{kGraphVariable, graph},
                                {"DISPLAY", x.display()},
                                {"QT_QUICK_BACKEND", ""},
                                {"QSG_RHI_BACKEND", ""}},
                               dir.path(), graph);
        const bool ok = run.wait_for_exit(300s) && run.exit_status() == 0;
        std::fputs(run.out().c_str(), stdout);
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "window_frame_bench: the %s run failed:\n%s", graph,
                         run.err().c_str());
            status = 1;
        }
    }
    return status;
}
