// Renders the editor window in a few states and writes each as PNG, for the test that compares
// the scene graphs: window_render <dir>. The scene graph is whatever the environment chooses
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND); the display is DISPLAY's. Besides the PNGs, <dir>/regions
// lists the rectangle of each panel in window pixels, one "name x y width height" a line, and
// <dir>/rounded those of a few rounded boxes, each with its radius in window pixels after it.
#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "main_window.h"

Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace {

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

// The window's frames as the scene graph reports them, from whichever thread renders. Qt Quick's
// animations advance by a frame's time per frame drawn, so under load a short animation lasts as
// many slow frames: the gap between two frames' ends says nothing of whether one is still being
// drawn. A frame is under way from its begin to its end; the next one's animations advance on
// the UI thread while the last is drawn, so a running animation leaves no quiet gap between them.
class FrameWatch {
  public:
    // Made before the window is shown, so every frame's begin is seen before its end.
    explicit FrameWatch(QQuickWindow* window) {
        const auto on = [&](auto signal, auto note) {
            QObject::connect(window, signal, window, note, Qt::DirectConnection);
        };
        on(&QQuickWindow::afterAnimating, [this] { note_activity(); });
        on(&QQuickWindow::beforeFrameBegin, [this] {
            begun_.fetch_add(1, std::memory_order_release);
            note_activity();
        });
        on(&QQuickWindow::afterFrameEnd, [this] {
            ended_.fetch_add(1, std::memory_order_release);
            note_activity();
        });
    }

    // [any thread] A change was just made: the quiet time runs from now.
    void note_activity() {
        last_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    }

    // [any thread] No frame is under way and none has begun or advanced for `quiet`.
    bool quiet_for(std::chrono::milliseconds quiet) const {
        const Clock::time_point last{Clock::duration(last_.load(std::memory_order_acquire))};
        return ended_.load(std::memory_order_acquire) == begun_.load(std::memory_order_acquire) &&
               Clock::now() - last >= quiet;
    }

  private:
    using Clock = std::chrono::steady_clock;
    std::atomic<int> begun_{0};
    std::atomic<int> ended_{0};
    std::atomic<Clock::rep> last_{Clock::now().time_since_epoch().count()};
};

// Lets bindings, loaders, animations and the render loop settle, then grabs what the window
// shows; a window that never settles is a failure, not a render.
QImage settled_grab(QQuickWindow* window, FrameWatch& frames, const char* name) {
    using namespace std::chrono_literals;
    frames.note_activity();
    QElapsedTimer waited;
    waited.start();
    do {
        QTest::qWait(20);
        // The wait may end in its sleep; what came due meanwhile (the next frame's request)
        // is taken in before the window is judged quiet.
        QCoreApplication::processEvents();
        if (waited.elapsed() > 10000) {
            std::fprintf(stderr, "window_render: the window still draws frames after 10 s (%s)\n",
                         name);
            std::exit(1);
        }
    } while (!frames.quiet_for(150ms));
    return window->grabWindow();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_render <dir>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "window_render: %s\n", created.error().c_str());
        return 1;
    }
    MainWindow& w = **created;
    QQuickWindow* window = w.window();
    FrameWatch frames(window);
    w.show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "window_render: the window was not shown\n");
        return 1;
    }
    auto save = [&](const char* name) {
        const QImage image = settled_grab(window, frames, name);
        if (image.isNull() || !image.save(dir.filePath(QString(name) + ".png"))) {
            std::fprintf(stderr, "window_render: no render of %s\n", name);
            std::exit(1);
        }
    };

    save("window");
    // One "name x y width height" a line (and the radius after it for rounded boxes), in window
    // pixels, for each named item found.
    const qreal dpr = window->devicePixelRatio();
    auto write_rects = [&](const char* file, std::initializer_list<const char*> names,
                           bool rounded) {
        QFile out(dir.filePath(file));
        if (!out.open(QIODevice::WriteOnly)) std::exit(1);
        QTextStream lines(&out);
        for (const char* name : names) {
            QQuickItem* item = find_item(window->contentItem(), name);
            if (!item) continue;
            // A loader stands for what it loaded.
            if (auto* loaded = item->property("item").value<QQuickItem*>()) item = loaded;
            const QRect r =
                item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
            lines << name << ' ' << int(r.x() * dpr) << ' ' << int(r.y() * dpr) << ' '
                  << int(r.width() * dpr) << ' ' << int(r.height() * dpr);
            if (rounded) lines << ' ' << item->property("radius").toDouble() * dpr;
            lines << '\n';
        }
    };
    write_rects("regions",
                {"HeaderRow", "PerformPanel", "OscillatorPanel", "ControlOscPanel", "FilterPanel",
                 "OutputPanel", "VcaEnvelopePanel", "ControlEnvelopePanel", "KeyboardRow"},
                false);
    // Rounded boxes: the selected option of the first selector, SAVE, the save field and ARP.
    write_rects("rounded",
                {"SelectorOptionMark", "PresetSaveButton", "PresetSaveFieldSlot", "ArpButton"},
                true);

    // Lit rings, switches on, a change highlight, held keys, the patch cord moved.
    w.set("filter_cutoff", 0.9);
    w.set("filter_resonance", 0.77);
    w.set("super_saw", 0.6);
    w.set("anti_alias", true);
    w.set("vca_hold_switch", true);
    w.set("noise_sh", true);
    w.set("filter_cutoff_highlight", true);
    w.set("patch_target", 1);
    w.set("held_notes", QVariantList{48, 52, 55, 61});
    w.set("voice_count", 4);
    w.set("save_as_name", "Pad");
    save("values");

    w.set("arp_panel_open", true);
    save("arp_panel");
    w.set("arp_panel_open", false);

    w.set("preset_names", QStringList{"Init Moskel Zorp", "BASS | Sub Profundo", "PAD | Nube"});
    w.set("preset_browser_open", true);
    save("preset_list");
    w.set("preset_browser_open", false);

    window->resize(1500, 900);
    save("enlarged");
    return 0;
}
