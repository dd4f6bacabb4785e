// The preset list of the real window with a large bank: how long opening it keeps the window busy
// (from the click's state change to the first frame that shows the list) and how much memory the
// open list adds, and what a new name list (a bank change) costs in the window and through the
// editor's path. The window runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor_kit/param_display.h"
#include "main_window.h"

Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "preset_list_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

// Resident memory of this process, in bytes.
double resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Lets the window take in what changed, then waits for the frame that shows it.
void next_frame(QQuickWindow* window) {
    bool swapped = false;
    const auto connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    QElapsedTimer waited;
    waited.start();
    while (!swapped && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList bank_names(int user_presets) {
    QStringList names{"Init Moskel Zorp"};
    names.reserve(user_presets + 1);
    for (int i = 1; i <= user_presets; ++i)
        names.push_back(QString("USER | Preset number %1").arg(i));
    return names;
}

std::unique_ptr<MainWindow> shown_window(int user_presets) {
    app();
    auto created = MainWindow::create();
    if (!created) return nullptr;
    std::unique_ptr<MainWindow> window = std::move(*created);
    window->show();
    window->set("preset_names", bank_names(user_presets));
    next_frame(window->window());
    return window;
}

// Open: from setting the open flag to the first frame with the list. Extra memory: the largest
// rise of resident memory over the closed window that an opening leaves while the list is open.
void BM_open_preset_list(benchmark::State& state) {
    std::unique_ptr<MainWindow> window = shown_window(static_cast<int>(state.range(0)));
    if (!window) {
        state.SkipWithError("the window could not be built");
        return;
    }
    const double closed = resident_bytes();
    double extra = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window->set("preset_browser_open", true);
        next_frame(window->window());
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        extra = std::max(extra, resident_bytes() - closed);
        window->set("preset_browser_open", false);
        next_frame(window->window());
    }
    state.counters["extra_MB"] = extra / (1024.0 * 1024.0);
}

// A bank change: the window gets a new name list (one preset more) while the list is closed.
void BM_new_name_list(benchmark::State& state) {
    const int user_presets = static_cast<int>(state.range(0));
    std::unique_ptr<MainWindow> window = shown_window(user_presets);
    if (!window) {
        state.SkipWithError("the window could not be built");
        return;
    }
    const QStringList lists[] = {bank_names(user_presets + 1), bank_names(user_presets)};
    int next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window->set("preset_names", lists[next]);
        next_frame(window->window());
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        next = 1 - next;
    }
}

// The same through the editor's path: its list of names, converted and handed to the window.
void BM_editor_name_list(benchmark::State& state) {
    const int user_presets = static_cast<int>(state.range(0));
    std::unique_ptr<MainWindow> window = shown_window(user_presets);
    if (!window) {
        state.SkipWithError("the window could not be built");
        return;
    }
    std::vector<std::string> lists[2];
    for (int k = 0; k < 2; ++k)
        for (const QString& name : bank_names(user_presets + 1 - k))
            lists[k].push_back(name.toStdString());
    int next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        editor_kit::set_preset_list(*window, lists[next], std::nullopt);
        next_frame(window->window());
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        next = 1 - next;
    }
}

BENCHMARK(BM_open_preset_list)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_new_name_list)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_editor_name_list)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
