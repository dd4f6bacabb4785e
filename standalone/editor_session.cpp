/*
 * Opens the editor window through the kit and ties it to the host in both directions: the kit's
 * calls reach the host through a HostEditorContext, and the host's change notices reach the kit's
 * state through KitEditorNotices. Built without the kit, opening returns an error instead, which
 * sends run_wrapper into its headless wait.
 */
#include "standalone/editor_session.h"

#include "standalone/host_editor_context.h"
#include "standalone/standalone_wrapper.h"

#if MJZ_HAVE_EDITOR_KIT
#include "editor_kit/editor_kit.h"

namespace {

// The kit's state as the target of the host's change notices.
class KitEditorNotices : public EditorNotices {
  public:
    explicit KitEditorNotices(editor_kit::KitEditorState state) : state_(std::move(state)) {}
    void param_value_changed(const std::string& id, float normalized) override {
        state_.param_value_changed(id, normalized);
    }
    void param_values_changed() override { state_.param_values_changed(); }

  private:
    editor_kit::KitEditorState state_;
};

bool g_editor_opened = false;

}  // namespace

bool editor_threads_may_run() {
    return g_editor_opened;
}

void finish_editor_saves() {
    editor_kit::finish_all_saves();
}

std::expected<std::function<bool()>, std::string> open_editor(
    const KitEditor& editor, const std::shared_ptr<StandaloneWrapper>& host, std::stop_token stop) {
    // Set before the spawn, because a failed opening can leave a UI thread behind too. Nothing
    // clears it, so run_wrapper then ends the process instead of returning.
    g_editor_opened = true;
    auto context = std::make_shared<HostEditorContext>(host);
    auto spawned = editor_kit::spawn_editor(editor.params, editor.shared, context, stop);
    if (!spawned) return std::unexpected(spawned.error().message);
    host->set_editor_notices(std::make_shared<KitEditorNotices>(spawned->state));
    // std::function copies its callable, so the copies share this one handle. The wait moves the
    // handle out: call it only once.
    auto handle = std::make_shared<editor_kit::EditorHandle>(std::move(spawned->handle));
    return [handle] {
        return editor_kit::wait_until_closed(std::move(*handle)) ==
               editor_kit::EditorEnd::display_lost;
    };
}

#else

// Built without the editor kit (the headless test build): the editor never opens.
bool editor_threads_may_run() {
    return false;
}

void finish_editor_saves() {}

std::expected<std::function<bool()>, std::string> open_editor(
    const KitEditor&, const std::shared_ptr<StandaloneWrapper>&, std::stop_token) {
    return std::unexpected(std::string("UI thread failed to start"));
}

#endif
