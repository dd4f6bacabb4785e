// The on-screen keyboard's handlers: each key press or release becomes one KeyEvent at the end of
// the key-event queue, which the audio thread replays at the start of its next block.
#pragma once

#include "plugin/src/editor/editor_shared.h"

// [UI thread] A note on; the note is clamped to 0..127, the velocity is kept as given.
void on_note_on(KeyEventQueue& queue, int note, float velocity);
// [UI thread] A note off (velocity 0); the note is clamped to 0..127.
void on_note_off(KeyEventQueue& queue, int note);
