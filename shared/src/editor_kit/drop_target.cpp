/*
 * Installs two ways for a dropped file's path to reach one handler: a receiver object connected to
 * the window's drop area, and an event filter on the window. Both are Qt children of what they
 * serve and are found again by object name, so no pointers are kept here and a repeated
 * registration finds the earlier one. The drop area's `registered` property links the two: while
 * it is true, the filter lets drags pass. Registration starts on a short-lived thread that sleeps
 * and then posts the work to the UI loop.
 */
#include "editor_kit/drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>

#include "dropped_files.h"
#include "editor_kit/ui_loop.h"
#include "framework/logging.h"
#include "main_window.h"

namespace drop_target {

namespace {

constexpr char drop_area_name[] = "FileDropArea";
constexpr char receiver_name[] = "file_drop_receiver";
constexpr char filter_name[] = "file_drop_filter";

// Takes the drop area's dropped paths to the handler; its presence under the drop area is the
// area's registration.
class DropAreaReceiver final : public QObject {
    Q_OBJECT

  public:
    // The area is the parent, so the receiver is deleted with it.
    DropAreaReceiver(QObject* area, DropHandler handler)
        : QObject(area), handler_(std::move(handler)) {
        setObjectName(receiver_name);
    }

  public slots:
    // Connected by its text signature in `register_drop_area`; a rename here has to be made there
    // too, since the compiler does not check it.
    void take(const QString& path) { handler_(path.toStdString()); }

  private:
    DropHandler handler_;
};

QQuickItem* drop_area_of(QQuickWindow* window) {
    // The window's own QML children hang off the window or its content item.
    if (auto* area = window->findChild<QQuickItem*>(drop_area_name)) return area;
    return window->contentItem()->findChild<QQuickItem*>(drop_area_name);
}

// A window without an area, or an area without the property, counts as not registered.
bool drop_area_registered(QQuickWindow* window) {
    const QQuickItem* area = drop_area_of(window);
    return area && area->property("registered").toBool();
}

// The window accepts dragged files itself, as a window does that takes dropped files by its
// messages. A registered drop area gets the drag instead, as a registered drop target does.
class WindowDropFilter final : public QObject {
  public:
    WindowDropFilter(QQuickWindow* window, DropHandler handler)
        : QObject(window), window_(window), handler_(std::move(handler)) {
        setObjectName(filter_name);
    }
    void set_handler(DropHandler handler) { handler_ = std::move(handler); }

  protected:
    // Returning true ends the event here; false passes it on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != window_ ||
            (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return false;
        // Asked at each event, so a drop area registered after the filter takes over from the next
        // event on.
        if (drop_area_registered(window_)) return false;
        // The cast holds for the three types let through above: Qt's drag-enter and drag-move
        // events derive from QDropEvent.
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* data = drag->mimeData();
        const auto path = data ? first_dropped_file(data->urls()) : std::nullopt;
        if (!path) {
            // A drag without a usable file is refused, yet still ends here.
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        // Enter and move only tell the source that the drop would be accepted; the handler runs
        // once, on the drop itself.
        if (type == QEvent::Drop) handler_(*path);
        return true;
    }

  private:
    QQuickWindow* window_;
    DropHandler handler_;
};

void register_drop_area(QQuickWindow* window, const DropHandler& handler) {
    QQuickItem* area = drop_area_of(window);
    // Revoke first: a registration made before is taken down.
    std::uint32_t revoke = result_not_registered;
    if (area) {
        if (auto* old =
                area->findChild<DropAreaReceiver*>(receiver_name, Qt::FindDirectChildrenOnly)) {
            // Deleting the receiver also cuts its signal connection, so a drop is not handled
            // twice after a new registration.
            delete old;
            revoke = result_ok;
        }
    }
    auto* receiver = area ? new DropAreaReceiver(area, handler) : nullptr;
    // The order matters: without an area `receiver` is null, and the test stops before `connect`
    // is given null pointers.
    if (!receiver ||
        !QObject::connect(area, SIGNAL(file_dropped(QString)), receiver, SLOT(take(QString)))) {
        delete receiver;
        fw::log().warn("{}", register_failure_line(result_invalid_window, revoke));
        return;
    }
    // Set only once the connection stands, because the window filter steps back as soon as it
    // reads true.
    area->setProperty("registered", true);
}

void register_window_route(QQuickWindow* window, DropHandler handler) {
    // The name has to stay unique among the window's children: the filter class has no Q_OBJECT,
    // so its type alone does not tell it from another QObject. Swapping the handler keeps a single
    // filter installed.
    if (auto* filter =
            window->findChild<WindowDropFilter*>(filter_name, Qt::FindDirectChildrenOnly)) {
        filter->set_handler(std::move(handler));
        return;
    }
    window->installEventFilter(new WindowDropFilter(window, std::move(handler)));
}

}  // namespace

bool switch_present(const char* name) {
    return std::getenv(name) != nullptr;
}

// Codes 0x80040102 and 0x0 end up as "0x80040102 (revoke previo: 0x0)". Two full eight-digit codes
// still fit the buffer, and snprintf would cut a longer text rather than overrun it.
std::string register_failure_line(std::uint32_t register_result, std::uint32_t revoke_result) {
    char line[96];
    std::snprintf(line, sizeof line, "[drop] RegisterDragDrop falló: 0x%x (revoke previo: 0x%x)",
                  static_cast<unsigned>(register_result), static_cast<unsigned>(revoke_result));
    return line;
}

void register_target(QQuickWindow* window, DropHandler handler) {
    // An empty handler is turned away here because calling an empty std::function at the drop
    // would throw.
    if (!window || !handler) return;
    // Read on every registration.
    if (!switch_present("TARVEX_DROP_NO_OLE")) register_drop_area(window, handler);
    if (!switch_present("TARVEX_DROP_NO_SUBCLASS")) register_window_route(window, handler);
}

void on_file_dropped(std::string path) {
    (void)path;
}

}  // namespace drop_target

namespace editor_kit {

void ui_register_drop_target(std::thread::id owner, const QPointer<MainWindow>& window) {
    // Checked when the posted call runs, not when it was posted: the QPointer turns null if the
    // window was destroyed in between.
    if (std::this_thread::get_id() != owner || window.isNull()) return;
    drop_target::register_target(window->window(), drop_target::on_file_dropped);
}

// The window pointer is only carried through this thread and is first looked at on the UI thread.
void drop_thread_main(std::thread::id owner, QPointer<MainWindow> window,
                      std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    // Refused once the loop has ended: the window is gone then.
    post_to_ui([owner, window] { ui_register_drop_target(owner, window); });
}

}  // namespace editor_kit

#include "drop_target.moc"
