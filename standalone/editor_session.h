// The host's side of the editor kit: opening the editor window with the host's context, putting
// the kit's state into the host's editor state slot, and waiting for the window to close.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "plugin/src/editor/kit_editor.h"

class StandaloneWrapper;

// [main thread] Opens the window, giving up when `stop` is requested. On success the host's slot
// holds the editor's state and the result is the wait: a call that blocks until the window asks
// to close (run it on any thread); it returns true when the window went because its display was
// lost (the toolkit is ending the process then). On failure, the kit's error text.
std::expected<std::function<bool()>, std::string> open_editor(
    const KitEditor& editor, const std::shared_ptr<StandaloneWrapper>& host,
    std::stop_token stop = {});

// [main thread] True once open_editor may have started threads of the editor kit; they run
// until the process ends.
bool editor_threads_may_run();

// [main thread] Before the process ends: the editor's saves that did not reach the preset bank
// file get a last try of a few seconds (the window may still be open when the program is told to
// quit).
void finish_editor_saves();
