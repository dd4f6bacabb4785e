#include "editor_kit/scene_graph_choice.h"

#include "framework/logging.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <string>

#if QT_CONFIG(vulkan)
#include <QVulkanInstance>
#endif

namespace editor_kit {

bool software_gl_renderer(std::string_view renderer) {
    std::string lower(renderer);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "Software Rasterizer" is what the old swrast driver reports.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

bool scene_graph_chosen_by_user() {
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
           !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

std::optional<std::string> opengl_renderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<std::string> renderer;
    if (name) renderer = name;
    context.doneCurrent();
    return renderer;
}

namespace {

// Never, when Qt was built without Vulkan.
bool vulkan_instance_available() {
#if QT_CONFIG(vulkan)
    QVulkanInstance instance;
    return instance.create();
#else
    return false;
#endif
}

}  // namespace

bool choose_scene_graph() {
    // Qt Quick's Vulkan scene graph crashes its render thread where no Vulkan instance can be
    // made, so that choice is dropped there and the rest of the choice goes on without it.
    if (qEnvironmentVariable("QSG_RHI_BACKEND") == "vulkan" && !vulkan_instance_available()) {
        fw::log().warn("QSG_RHI_BACKEND=vulkan is ignored: no Vulkan instance can be created here");
        qunsetenv("QSG_RHI_BACKEND");
    }
    if (scene_graph_chosen_by_user()) return false;
    // Without any OpenGL at all the OpenGL scene graph draws nothing.
    const std::optional<std::string> renderer = opengl_renderer();
    if (renderer && !software_gl_renderer(*renderer)) return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

}  // namespace editor_kit
