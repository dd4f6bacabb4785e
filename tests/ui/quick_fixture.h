// Shared set-up for the QML component tests: one QGuiApplication per test program (offscreen),
// a QML engine with the UI module, and a window that hosts the component under test.
#pragma once

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace quick_fixture {

inline QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "ui_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

// Where PNG renders go: <build>/tests/ui/renders.
inline QString render_dir() {
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath("renders");
    return dir.filePath("renders");
}

// Every item below `root` in the visual tree with the given objectName, in tree order. Items made
// by a Repeater or a Loader are in the item tree but not always QObject children, which
// findChildren would miss.
inline QList<QQuickItem*> items_named(QQuickItem* root, const QString& object_name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == object_name) found.append(child);
        found.append(items_named(child, object_name));
    }
    return found;
}

// The number of items named `object_name` below `root`, after the marks that a Loader dropped
// have been deleted.
inline int live_count(QQuickItem* root, const QString& object_name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(items_named(root, object_name).size());
}

// The centre of `item` in window coordinates, where a test clicks it.
inline QPoint centre_of(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The rectangle of `item` in the coordinates of `reference` (an ancestor, or any item). For the
// item's parent it is the item's own place, before any rotation of the item.
inline QRectF rect_in(QQuickItem* item, QQuickItem* reference) {
    if (item->parentItem() == reference)
        return {item->x(), item->y(), item->width(), item->height()};
    return item->mapRectToItem(reference, QRectF(0, 0, item->width(), item->height()));
}

// Hosts one QML item, given as QML source text importing Tarvex.Ui, in a visible window.
class QuickFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath("qrc:/qt/qml");
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(400, 300);
        window_->setColor(Qt::black);
    }
    void TearDown() override {
        root_.reset();
        window_.reset();
        engine_.reset();
    }

    // Loads `qml` (a complete document) as the window's content; fails the test on errors.
    QQuickItem* load(const QString& qml, QSize window_size = {400, 300}) {
        QQmlComponent component(engine_.get());
        component.setData(qml.toUtf8(), QUrl("qrc:/test/Host.qml"));
        QObject* obj = component.create();
        EXPECT_TRUE(obj != nullptr) << component.errorString().toStdString();
        root_.reset(qobject_cast<QQuickItem*>(obj));
        if (!root_) return nullptr;
        window_->resize(window_size);
        root_->setParentItem(window_->contentItem());
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return root_.get();
    }

    QQuickItem* find(const char* object_name) const {
        return root_ ? root_->findChild<QQuickItem*>(object_name) : nullptr;
    }

    QImage grab_to(const QString& file_name) {
        QImage image = window_->grabWindow();
        image.save(QDir(render_dir()).filePath(file_name));
        return image;
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> root_;
};

}  // namespace quick_fixture
