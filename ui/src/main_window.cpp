/*
 * Builds the QML window, passes its signals on to the editor's handlers and turns the loss of the
 * native window into an ordinary close. A signal arrives in a forward_ slot, which converts Qt
 * types to standard ones and calls the handler if one is installed; parameter and bypass slots
 * first record the value for last_sent. Close events pass through eventFilter, and a destroyed X
 * window is led to the same place by a queued close(). The window lives inside the engine's world,
 * so it has to be deleted before the engine.
 */
#include "main_window.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <new>

#include "ui_palette.h"

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

// Qt cannot take an exception back out of a slot or an event filter (it ends the process): a
// handler that runs out of memory loses its one event, and the window goes on.
template <class F>
void without_throwing(F&& act) noexcept {
    // Just std::bad_alloc is absorbed. Since the function is noexcept, any other exception leaving
    // a handler ends the process.
    try {
        act();
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create() {
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath("qrc:/qt/qml");
    QQmlComponent component(engine.get());
    component.setData("import Tarvex.Ui\nMainWindow {}\n", QUrl("qrc:/editor/MainWindowHost.qml"));
    if (component.isError()) return std::unexpected(utf8(component.errorString().trimmed()));
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    // The cast gives null both when creation failed and when the root object is no window.
    // Deleting `object` covers the two cases, as deleting null does nothing.
    if (!window) {
        delete object;
        std::string error = utf8(component.errorString().trimmed());
        // A root object of the wrong type need not leave an error text in the component, so a
        // fixed message stands in for an empty one.
        return std::unexpected(error.empty() ? "the main window is not a window" : error);
    }
    UiPalette::of(engine.get())->fill_amber();
    // The constructor is private, which std::make_unique could not call. Moving the pointer leaves
    // the engine object itself in place, so the window's ties to it stay valid.
    return std::unique_ptr<MainWindow>(new MainWindow(std::move(engine), window));
}

MainWindow::MainWindow(std::unique_ptr<QQmlEngine> engine, QQuickWindow* window)
    : engine_(std::move(engine)), window_(window) {
    connect_callbacks();
    window_->installEventFilter(this);
    // This filter is installed on the application, so it is offered native events of other windows
    // too; nativeEventFilter has to pick out its own.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

MainWindow::~MainWindow() {
    // Taken off first, so events sent while the window is being deleted no longer reach
    // eventFilter. engine_ is a member and is destroyed after this body, which gives the required
    // order.
    window_->removeEventFilter(this);
    delete window_;
}

void MainWindow::show() {
    window_->show();
}
void MainWindow::hide() {
    window_->hide();
}

void MainWindow::set(const char* name, const QVariant& value) {
    // Going through the meta-object limits access to declared properties. QObject::setProperty
    // would instead create a dynamic property for an unknown name.
    const int index = window_->metaObject()->indexOfProperty(name);
    if (index >= 0) window_->metaObject()->property(index).write(window_, value);
}

QVariant MainWindow::get(const char* name) const {
    const int index = window_->metaObject()->indexOfProperty(name);
    return index >= 0 ? window_->metaObject()->property(index).read(window_) : QVariant();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The close is let through: the toolkit hides the window, and hiding the last shown window
    // ends the UI event loop.
    if (watched == window_ && event->type() == QEvent::Close && close_handler_)
        without_throwing(close_handler_);
    return QObject::eventFilter(watched, event);
}

bool MainWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    // Another client destroyed the X window (as xdotool's windowclose does): no close request
    // comes, and the toolkit would keep a window that is not there any more. It is closed as a
    // close request closes it, after this event.
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks events sent by another client with SendEvent; masking it
    // off lets the type match either way.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // Only while the toolkit's own window exists (winId() would create one); once the toolkit
    // has destroyed its window itself, the notice of that is not a loss.
    if (window_->handle() == nullptr || window_->winId() != destroyed->window) return false;
    without_throwing([this] {
        // close() raises a close event that comes back through eventFilter, so the close handler
        // runs there and is not called here. With `window_` as the context object, the pending
        // call is dropped if the window is deleted first.
        QMetaObject::invokeMethod(
            window_, [window = window_] { window->close(); }, Qt::QueuedConnection);
    });
    // The event is never consumed, so the toolkit still does its own handling of it.
    return false;
}

void MainWindow::connect_callbacks() {
    // The signals are declared in QML and have no C++ member to point to, so they are connected by
    // signature text at run time. A changed name or argument type in the QML compiles here and
    // shows up as a failed connect. The call stays outside Q_ASSERT because a release build drops
    // the assert's expression.
    const auto link = [this](const char* signal, const char* slot) {
        const bool ok = connect(window_, signal, this, slot);
        Q_ASSERT(ok);
        (void)ok;
    };
    link(SIGNAL(param_changed(QString, int, double)),
         SLOT(forward_param_changed(QString, int, double)));
    link(SIGNAL(param_toggled(QString, int, bool)),
         SLOT(forward_param_toggled(QString, int, bool)));
    link(SIGNAL(preset_step(int)), SLOT(forward_preset_step(int)));
    link(SIGNAL(preset_selected(QString)), SLOT(forward_preset_selected(QString)));
    link(SIGNAL(preset_save_as(QString)), SLOT(forward_preset_save_as(QString)));
    link(SIGNAL(bypass_toggled(bool)), SLOT(forward_bypass_toggled(bool)));
    link(SIGNAL(ab_selected(QString)), SLOT(forward_ab_selected(QString)));
    link(SIGNAL(undo()), SLOT(forward_undo()));
    link(SIGNAL(redo()), SLOT(forward_redo()));
    link(SIGNAL(note_on(int, double)), SLOT(forward_note_on(int, double)));
    link(SIGNAL(note_off(int)), SLOT(forward_note_off(int)));
    link(SIGNAL(keyboard_tick()), SLOT(forward_keyboard_tick()));
    link(SIGNAL(editor_tick()), SLOT(forward_editor_tick()));
}

std::optional<float> MainWindow::last_sent(std::string_view id) const {
    // The map is keyed by std::string without a transparent hash, so the view has to be copied for
    // the lookup.
    const auto it = last_sent_.find(std::string(id));
    return it == last_sent_.end() ? std::nullopt : std::optional<float>(it->second);
}

void MainWindow::note_sent(std::string id, float value) {
    last_sent_.insert_or_assign(std::move(id), value);
}

void MainWindow::forward_param_changed(const QString& id, int index, double value) {
    without_throwing([&] {
        // Recorded before the handler runs, so a handler that asks last_sent already gets this
        // value, and recorded even with no handler installed. If this step runs out of memory, the
        // handler is not called either.
        note_sent(utf8(id), static_cast<float>(value));
        if (callbacks_.param_changed)
            callbacks_.param_changed(utf8(id), index, static_cast<float>(value));
    });
}
void MainWindow::forward_param_toggled(const QString& id, int index, bool on) {
    without_throwing([&] {
        note_sent(utf8(id), on ? 1.0f : 0.0f);
        if (callbacks_.param_toggled) callbacks_.param_toggled(utf8(id), index, on);
    });
}
void MainWindow::forward_preset_step(int delta) {
    without_throwing([&] {
        // The check matters beyond saving a call: an empty std::function throws
        // std::bad_function_call, which without_throwing does not catch.
        if (callbacks_.preset_step) callbacks_.preset_step(delta);
    });
}
void MainWindow::forward_preset_selected(const QString& name) {
    without_throwing([&] {
        if (callbacks_.preset_selected) callbacks_.preset_selected(utf8(name));
    });
}
void MainWindow::forward_preset_save_as(const QString& name) {
    without_throwing([&] {
        if (callbacks_.preset_save_as) callbacks_.preset_save_as(utf8(name));
    });
}
void MainWindow::forward_bypass_toggled(bool on) {
    without_throwing([&] {
        // The signal carries no id, so the value is stored under the fixed key "bypass", the name
        // last_sent must be asked for.
        note_sent("bypass", on ? 1.0f : 0.0f);
        if (callbacks_.bypass_toggled) callbacks_.bypass_toggled(on);
    });
}
void MainWindow::forward_ab_selected(const QString& slot) {
    without_throwing([&] {
        // Like the preset, undo and redo slots, this records nothing: last_sent keeps the old
        // values even if the handler goes on to change parameters.
        if (callbacks_.ab_selected) callbacks_.ab_selected(utf8(slot));
    });
}
void MainWindow::forward_undo() {
    without_throwing([&] {
        if (callbacks_.undo) callbacks_.undo();
    });
}
void MainWindow::forward_redo() {
    without_throwing([&] {
        if (callbacks_.redo) callbacks_.redo();
    });
}
void MainWindow::forward_note_on(int note, double velocity) {
    without_throwing([&] {
        if (callbacks_.note_on) callbacks_.note_on(note, static_cast<float>(velocity));
    });
}
void MainWindow::forward_note_off(int note) {
    without_throwing([&] {
        if (callbacks_.note_off) callbacks_.note_off(note);
    });
}
void MainWindow::forward_keyboard_tick() {
    without_throwing([&] {
        if (callbacks_.keyboard_tick) callbacks_.keyboard_tick();
    });
}
void MainWindow::forward_editor_tick() {
    without_throwing([&] {
        if (callbacks_.editor_tick) callbacks_.editor_tick();
    });
}
