// The start-up choice of Qt Quick's scene graph: the software one where OpenGL only rasterizes in
// software or is missing, the default elsewhere, and whatever the user chose through the
// environment.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include "editor_kit/scene_graph_choice.h"

namespace {

TEST(SceneGraphChoice, SoftwareRasterizersAreRecognisedByTheirRendererNames) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},  // the classic swrast driver
        {"swrast", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},  // a virtual GPU that hands the drawing to the host's GPU
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor_kit::software_gl_renderer(c.renderer), c.software) << c.renderer;
}

// One process, one scene graph: the user's choice is checked first, then the automatic one.
TEST(SceneGraphChoice, TheUsersChoiceWinsAndOtherwiseSoftwareOrNoOpenGlPicksTheSoftwareSceneGraph) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "scene_graph_choice_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QString before = QQuickWindow::sceneGraphBackend();

    for (const char* variable : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
        qputenv(variable, variable == std::string("QT_QUICK_BACKEND") ? "rhi" : "opengl");
        EXPECT_TRUE(editor_kit::scene_graph_chosen_by_user());
        EXPECT_FALSE(editor_kit::choose_scene_graph()) << variable;
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), before);
        qputenv(variable, "");  // set but empty counts as not chosen, as it does for Qt
        EXPECT_FALSE(editor_kit::scene_graph_chosen_by_user());
        qunsetenv(variable);
    }

    const std::optional<std::string> renderer = editor_kit::opengl_renderer();
    const bool software = !renderer || editor_kit::software_gl_renderer(*renderer);
    EXPECT_EQ(editor_kit::choose_scene_graph(), software) << renderer.value_or("no OpenGL");
    EXPECT_EQ(QQuickWindow::sceneGraphBackend() == "software", software);
}

}  // namespace
