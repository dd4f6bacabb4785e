// The real editor window (MainWindow.qml built through the MainWindow wrapper), shown offscreen
// at its design size, for the tests of the assembled window.
#pragma once

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

#include "main_window.h"
#include "quick_fixture.h"

namespace main_window_fixture {

class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        quick_fixture::app();
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window_ = std::move(*created);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->window()));
    }
    void TearDown() override { window_.reset(); }

    QQuickWindow* qwindow() const { return window_->window(); }
    QQuickItem* root() const { return qwindow()->contentItem(); }

    // Every item of the window with this objectName, in tree order (Loader and Repeater items
    // included); after the items that a Loader dropped have gone.
    QList<QQuickItem*> all(const QString& object_name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return quick_fixture::items_named(root(), object_name);
    }
    // The k-th item named `object_name`, or null.
    QQuickItem* item(const QString& object_name, qsizetype k = 0) const {
        return all(object_name).value(k);
    }
    // The number of items whose objectName ends with `suffix`.
    int count_ending(const QString& suffix) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName().endsWith(suffix)) ++n;
                visit(child);
            }
        };
        visit(root());
        return n;
    }
    // The Knob of a knob cell of a panel (the cell's objectName, as "FilterCutoffKnob").
    QQuickItem* knob(const QString& cell_name) const {
        QQuickItem* cell = item(cell_name);
        return cell ? quick_fixture::items_named(cell, "knob").value(0) : nullptr;
    }
    // The rectangle of `item` in window coordinates.
    static QRectF window_rect(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    void click(QPointF window_point) {
        QTest::mouseClick(qwindow(), Qt::LeftButton, {}, window_point.toPoint());
    }
    void click(QQuickItem* item) { click(quick_fixture::centre_of(item)); }
    void key(Qt::Key k) { QTest::keyClick(qwindow(), k); }

    QVariant get(const char* name) const { return window_->get(name); }
    void set(const char* name, const QVariant& value) { window_->set(name, value); }

    // Saves the whole window as <build>/tests/ui/renders/<file_name>.
    QImage grab_to(const QString& file_name) {
        QImage image = qwindow()->grabWindow();
        image.save(QDir(quick_fixture::render_dir()).filePath(file_name));
        return image;
    }

    std::unique_ptr<MainWindow> window_;
};

}  // namespace main_window_fixture
