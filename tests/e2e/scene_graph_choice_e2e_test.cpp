// The program's start-up choice of scene graph on an X server without a GPU (Xvfb: OpenGL is
// Mesa's software rasterizer): the software scene graph, unless the user chose one. Qt Quick
// names the scene graph it loads when QSG_INFO is set.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/child_process.h"
#include "tests/e2e/program.h"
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
    } cases[] = {
        {{}, "Loading backend software"},
        {{{"QSG_RHI_BACKEND", "opengl"}}, "Using QRhi with backend OpenGL"},
        {{{"QT_QUICK_BACKEND", "rhi"}}, "Using QRhi with backend OpenGL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        test::Env env = test::no_sound_env(dir);
        env.emplace_back("DISPLAY", x.display());
        env.emplace_back("QSG_INFO", "1");
        for (const char* variable : {"QSG_RHI_BACKEND", "QT_QUICK_BACKEND"}) {
            std::string value;
            for (const auto& [k, v] : c.choice)
                if (k == variable) value = v;
            env.emplace_back(variable, value);  // empty: not set
        }
        auto program = test::start_program({"--backend", "dummy"}, env, dir);
        const auto window = x.wait_for_window("Tarvex Moskel Jorl Zorp", 20s);
        ASSERT_TRUE(window) << program->err();
        ASSERT_TRUE(x.close_window(*window));
        ASSERT_TRUE(program->wait_for_exit(10s)) << program->err();
        const std::string log = program->err();
        EXPECT_NE(log.find(c.loaded), std::string::npos) << log;
        if (std::string(c.loaded) != "Loading backend software") {
            EXPECT_EQ(log.find("Loading backend software"), std::string::npos) << log;
        }
    }
}

}  // namespace
