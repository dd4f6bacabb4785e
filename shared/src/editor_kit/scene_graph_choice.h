// Which scene graph Qt Quick draws the window with. Where OpenGL is only a software rasterizer
// (no GPU: virtual machines, remote desktops), Qt Quick's own software scene graph draws the same
// window several times faster than its OpenGL one does through that rasterizer; where there is
// no OpenGL at all, it is the only one that draws.
#pragma once

#include <optional>
#include <string_view>

namespace editor_kit {

// True for the renderer names of Mesa's software rasterizers (llvmpipe, softpipe, swrast).
bool software_gl_renderer(std::string_view renderer);

// The user chose a scene graph themselves (QT_QUICK_BACKEND or QSG_RHI_BACKEND set, not empty).
bool scene_graph_chosen_by_user();

// The renderer name of a fresh OpenGL context, or nothing when OpenGL is unavailable.
// [UI thread, after the QGuiApplication exists]
std::optional<std::string> opengl_renderer();

// [UI thread] Once the QGuiApplication exists and before any window does: drops the user's
// choice of Vulkan (QSG_RHI_BACKEND=vulkan) where it cannot work, saying so, then picks the
// software scene graph when the user chose none and OpenGL renders in software or not at all;
// true when it did.
bool choose_scene_graph();

}  // namespace editor_kit
