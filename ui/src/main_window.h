// MainWindow: the C++ side of MainWindow.qml, the editor's one window. It builds the window from
// the UI module with an engine of its own, gives typed access to the window's interface
// properties by name, and forwards the window's thirteen editor callbacks and its close requests
// to handlers that the editor installs (a native window destroyed by another client is closed as
// a close request closes it). Everything here runs on the UI thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class QQmlEngine;
class QQuickWindow;

class MainWindow : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

  public:
    // The editor's handlers, one per window callback; installing one replaces the earlier one, and
    // a callback without a handler does nothing.
    struct Callbacks {
        std::function<void(const std::string& id, int index, float value)> param_changed;
        std::function<void(const std::string& id, int index, bool on)> param_toggled;
        std::function<void(int delta)> preset_step;
        std::function<void(const std::string& name)> preset_selected;
        std::function<void(const std::string& name)> preset_save_as;
        std::function<void(bool on)> bypass_toggled;
        std::function<void(const std::string& slot)> ab_selected;
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void(int note, float velocity)> note_on;
        std::function<void(int note)> note_off;
        std::function<void()> keyboard_tick;
        std::function<void()> editor_tick;
    };

    // [UI thread] Builds the window, hidden, with its palette filled and both timers running; or
    // the toolkit's error text. Needs a QGuiApplication on this thread.
    static std::expected<std::unique_ptr<MainWindow>, std::string> create();
    ~MainWindow() override;

    // [UI thread] The toolkit's window (always present for a built MainWindow).
    QQuickWindow* window() const { return window_; }
    QQmlEngine* engine() const { return engine_.get(); }
    void show();
    void hide();

    // [UI thread] Interface properties by name; a name the window does not declare is ignored on
    // write and reads as an invalid QVariant.
    void set(const char* name, const QVariant& value);
    QVariant get(const char* name) const;

    // [UI thread] The normalized value the window last sent for a parameter through
    // param_changed, param_toggled (1 or 0) or bypass_toggled ("bypass"); nothing before the
    // first. Kept for the window's life: values written back must not undo newer ones.
    std::optional<float> last_sent(std::string_view id) const;

    // [UI thread]
    Callbacks& callbacks() { return callbacks_; }
    // [UI thread] Runs on every close request before the toolkit hides the window.
    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
    // [UI thread] Runs the close handler as a close request does, but asks the toolkit for
    // nothing: for a window whose display is gone.
    void report_close() const {
        if (close_handler_) close_handler_();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  private slots:
    void forward_param_changed(const QString& id, int index, double value);
    void forward_param_toggled(const QString& id, int index, bool on);
    void forward_preset_step(int delta);
    void forward_preset_selected(const QString& name);
    void forward_preset_save_as(const QString& name);
    void forward_bypass_toggled(bool on);
    void forward_ab_selected(const QString& slot);
    void forward_undo();
    void forward_redo();
    void forward_note_on(int note, double velocity);
    void forward_note_off(int note);
    void forward_keyboard_tick();
    void forward_editor_tick();

  private:
    MainWindow(std::unique_ptr<QQmlEngine> engine, QQuickWindow* window);
    void connect_callbacks();

    std::unique_ptr<QQmlEngine> engine_;
    QQuickWindow* window_;  // owned; deleted before the engine
    void note_sent(std::string id, float value);

    Callbacks callbacks_;
    std::function<void()> close_handler_;
    std::unordered_map<std::string, float> last_sent_;
};
