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

// Lets bindings, loaders and the render loop settle, then grabs what the window shows. Qt Quick's
// animations advance by a frame's time per frame drawn, and a large window rasterized in
// software draws slowly: the window has settled once it has drawn no frame for a while.
QImage settled_grab(QQuickWindow* window) {
    QElapsedTimer since_frame;
    since_frame.start();
    const QMetaObject::Connection frames = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&since_frame] { since_frame.restart(); });
    QElapsedTimer waited;
    waited.start();
    QTest::qWait(150);
    while (since_frame.elapsed() < 150 && waited.elapsed() < 5000)
        QTest::qWait(20);
    QObject::disconnect(frames);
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
    w.show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "window_render: the window was not shown\n");
        return 1;
    }
    auto save = [&](const char* name) {
        const QImage image = settled_grab(window);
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
