// The program's start-up choice of scene graph on an X server without a GPU (Xvfb: OpenGL is
// Mesa's software rasterizer): the software scene graph, unless the user chose one that can
// work; also where OpenGL is missing altogether. Qt Quick names the scene graph it loads when
// QSG_INFO is set; the window must be drawn whatever the choice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/child_process.h"
#include "tests/e2e/program.h"
#include "tests/e2e/window_keys.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

TEST(SceneGraphChoiceE2E, SoftwareOpenGlGetsTheSoftwareSceneGraphUnlessTheUserChoseOne) {
    ASSERT_TRUE(test::on_path("Xvfb")) << "Xvfb is not installed: scripts/setup installs it";
    test::TempDir dir;
    test::XServer x(dir);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    struct Case {
        test::Env choice;
        const char* loaded;  // what Qt Quick reports
        const char* said;    // what the program says about the choice, if anything
    } cases[] = {
        {{}, "Loading backend software", nullptr},
        {{{"QSG_RHI_BACKEND", "opengl"}}, "Using QRhi with backend OpenGL", nullptr},
        {{{"QT_QUICK_BACKEND", "rhi"}}, "Using QRhi with backend OpenGL", nullptr},
        // No OpenGL driver can be loaded: the OpenGL scene graph would leave the window black.
        {{{"LIBGL_DRIVERS_PATH", "/nonexistent"}}, "Loading backend software", nullptr},
        // No Vulkan driver is installed here: Qt Quick's Vulkan scene graph would crash.
        {{{"QSG_RHI_BACKEND", "vulkan"}},
         "Loading backend software",
         "QSG_RHI_BACKEND=vulkan is ignored: no Vulkan instance can be created here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.empty() ? "no choice" : c.choice[0].first + "=" + c.choice[0].second);
        test::Env env = test::no_sound_env(dir);
        env.emplace_back("DISPLAY", x.display());
        env.emplace_back("QSG_INFO", "1");
        // Empty: not set, unless the case sets it.
        env.emplace_back("QSG_RHI_BACKEND", "");
        env.emplace_back("QT_QUICK_BACKEND", "");
        env.insert(env.end(), c.choice.begin(), c.choice.end());
        auto program = test::start_program({"--backend", "dummy"}, env, dir);
        const auto window = x.wait_for_window("Tarvex Moskel Jorl Zorp", 20s);
        ASSERT_TRUE(window) << program->err();
        const auto geometry = x.geometry(*window);
        ASSERT_TRUE(geometry);
        const test::Point key = test::middle_c(*geometry);
        EXPECT_TRUE(x.wait_for_pixel(key.x, key.y, test::white_key_face, 20s))
            << "no white key drawn, colour 0x" << std::hex << x.pixel(key.x, key.y).value_or(0)
            << std::dec << "\n"
            << program->err();
        ASSERT_TRUE(x.close_window(*window));
        ASSERT_TRUE(program->wait_for_exit(10s)) << program->err();
        EXPECT_EQ(program->exit_status(), 0) << program->err();
        const std::string log = program->err();
        EXPECT_NE(log.find(c.loaded), std::string::npos) << log;
        if (std::string(c.loaded) != "Loading backend software") {
            EXPECT_EQ(log.find("Loading backend software"), std::string::npos) << log;
        }
        if (c.said) {
            EXPECT_NE(log.find(c.said), std::string::npos) << log;
        }
    }
}

}  // namespace
