/*
 * Looks the option up in the plugin's own layouts; on failure the listing is flushed before the
 * process exits.
 */
#include "standalone/audio_layout_resolver.h"

#include <cstdlib>

#include "framework/logging.h"
#include "plugin/src/dsp/synth_plugin.h"

fw::AudioLayout resolve_audio_layout(const StandaloneOptions& options) {
    auto layout = find_audio_layout(options, SynthPlugin::audio_layouts());
    if (!layout) {
        fw::log().info("{}", layout.error());
        fw::log().flush();
        std::exit(1);
    }
    return *layout;
}
