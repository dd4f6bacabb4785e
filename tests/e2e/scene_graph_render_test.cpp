// The window looks the same under Qt Quick's software scene graph, which the editor picks where
// OpenGL only rasterizes in software, as under its OpenGL one: both render the window in the same
// states on a private X server, at a scale factor of 1 and of 2, and every pixel that differs
// must lie on an anti-aliased edge; at a scale factor of 1.5 the corners of rounded boxes match.
// The renders and a map of the differences stay in <build>/tests/e2e/scene_graph_renders (and
// rounded_box_renders).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "tests/e2e/child_process.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

// Per channel, a difference up to this is a shade (gradient rounding, dithering), not a change.
constexpr int kShade = 24;
// A pixel lies on an edge when the luminance in its 5 × 5 neighbourhood spans at least this (the
// OpenGL scene graph's text has coloured fringes up to two pixels wide; the software one's is
// grey).
constexpr int kEdge = 40;

struct Region {
    std::string name;
    QRect rect;
};

std::vector<Region> read_regions(const std::filesystem::path& file) {
    std::vector<Region> regions;
    std::istringstream lines(test::read_file(file));
    Region r;
    int x, y, w, h;
    while (lines >> r.name >> x >> y >> w >> h) {
        r.rect = QRect(x, y, w, h);
        regions.push_back(r);
    }
    return regions;
}

int max_channel_difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Luminance span of the 5 × 5 neighbourhood of (x, y).
int local_span(const QImage& image, int x, int y) {
    int low = 255, high = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = std::clamp(x + dx, 0, image.width() - 1);
            const int py = std::clamp(y + dy, 0, image.height() - 1);
            const int l = qGray(image.pixel(px, py));
            low = std::min(low, l);
            high = std::max(high, l);
        }
    return high - low;
}

// True when `image` has a pixel within a shade of `colour` in the 3 × 3 neighbourhood of (x, y):
// an edge that sits half a pixel apart lands on the next pixel in one of the renders.
bool near_match(const QImage& image, int x, int y, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
            if (max_channel_difference(image.pixel(px, py), colour) <= kShade) return true;
        }
    return false;
}

struct Comparison {
    int changed = 0;   // pixels that differ by more than a shade
    int off_edge = 0;  // of those, the ones on no edge in either render
    QImage map;        // red: off an edge, yellow: on an edge
    std::map<std::string, int> off_edge_by_region;
};

Comparison compare(const QImage& reference, const QImage& other,
                   const std::vector<Region>& regions) {
    Comparison c;
    c.map = reference.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = reference.pixel(x, y), b = other.pixel(x, y);
            if (max_channel_difference(a, b) <= kShade) {
                const int g = qGray(a) / 3;
                c.map.setPixel(x, y, qRgb(g, g, g));
                continue;
            }
            ++c.changed;
            const bool edge = (near_match(other, x, y, a) && near_match(reference, x, y, b)) ||
                              local_span(reference, x, y) >= kEdge ||
                              local_span(other, x, y) >= kEdge;
            c.map.setPixel(x, y, edge ? qRgb(255, 220, 0) : qRgb(255, 0, 0));
            if (edge) continue;
            ++c.off_edge;
            std::string where = "outside the panels";
            for (const Region& r : regions)
                if (r.rect.contains(x, y)) where = r.name;
            ++c.off_edge_by_region[where];
        }
    return c;
}

// Renders the window under the OpenGL and the software scene graph at `scale` into
// <renders>/opengl and <renders>/software. An empty value removes the variable, so each run has
// exactly one choice.
void render_under_both(const test::XServer& x, const test::TempDir& dir,
                       const std::filesystem::path& renders, const char* scale) {
    const std::pair<const char*, test::Env> graphs[] = {
        {"opengl", {{"QSG_RHI_BACKEND", "opengl"}, {"QT_QUICK_BACKEND", ""}}},
        {"software", {{"QT_QUICK_BACKEND", "software"}, {"QSG_RHI_BACKEND", ""}}},
    };
    for (const auto& [name, choice] : graphs) {
        std::filesystem::create_directories(renders / name);
        test::Env env = choice;
        env.emplace_back("DISPLAY", x.display());
        env.emplace_back("QT_QPA_PLATFORM", "xcb");
        env.emplace_back("QT_SCALE_FACTOR", scale);
        // No session bus for the renderer to start (with dbus-launch installed it would, and
        // leave it running), nor an accessibility bridge through one.
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        test::ChildProcess render({MJZ_WINDOW_RENDER_PATH, (renders / name).string()}, env,
                                  dir.path(), name);
        ASSERT_TRUE(render.wait_for_exit(60s)) << name;
        ASSERT_EQ(render.exit_status(), 0) << name << ": " << render.err();
    }
}

// A private X server for the renders.
class SceneGraphRender : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test::on_path("Xvfb")) << "Xvfb is needed: run scripts/setup";
        x_ = std::make_unique<test::XServer>(dir_);
        ASSERT_TRUE(x_->wait_until_ready(10s)) << x_->log();
    }

    test::TempDir dir_;
    std::unique_ptr<test::XServer> x_;
};

TEST_F(SceneGraphRender, WindowAndPanelsLookTheSameUnderTheSoftwareAndTheOpenGlSceneGraph) {
    const std::filesystem::path out = std::filesystem::current_path() / "scene_graph_renders";
    std::filesystem::remove_all(out);

    // Scaled screens draw each item at a pixel ratio of 2, where layers take the ratio too.
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("scale factor ") + scale);
        const std::filesystem::path renders = out / (std::string("scale_") + scale);
        ASSERT_NO_FATAL_FAILURE(render_under_both(*x_, dir_, renders, scale));

        const std::vector<Region> regions = read_regions(renders / "opengl" / "regions");
        EXPECT_EQ(regions.size(), 9u);
        for (const char* state : {"window", "values", "arp_panel", "preset_list", "enlarged"}) {
            SCOPED_TRACE(state);
            const QImage reference((renders / "opengl" / (std::string(state) + ".png")).c_str());
            const QImage software((renders / "software" / (std::string(state) + ".png")).c_str());
            ASSERT_FALSE(reference.isNull());
            ASSERT_EQ(reference.size(), software.size());
            const Comparison c = compare(reference, software, regions);
            c.map.save((renders / (std::string(state) + "_differences.png")).c_str());
            std::ostringstream where;
            for (const auto& [region, count] : c.off_edge_by_region)
                where << region << " " << count << "; ";
            EXPECT_EQ(c.off_edge, 0) << c.changed << " pixels differ, off an edge: " << where.str();
            std::printf("scale %s, %s: %d pixels differ, %d off an edge\n", scale, state, c.changed,
                        c.off_edge);
        }
    }
}

struct RoundedBox {
    Region box;
    double radius = 0;
};

std::vector<RoundedBox> read_rounded(const std::filesystem::path& file) {
    std::vector<RoundedBox> boxes;
    std::istringstream lines(test::read_file(file));
    RoundedBox b;
    int x, y, w, h;
    while (lines >> b.box.name >> x >> y >> w >> h >> b.radius) {
        b.box.rect = QRect(x, y, w, h);
        boxes.push_back(b);
    }
    return boxes;
}

// At a pixel ratio of 1.5 an edge of a box falls between two pixels; the software scene graph's
// own rounded rectangles then show a 1-pixel notch where a right-hand corner meets its edges.
TEST_F(SceneGraphRender, RoundedBoxesKeepWholeCornersAtAScaleOfOneAndAHalf) {
    const std::filesystem::path renders = std::filesystem::current_path() / "rounded_box_renders";
    std::filesystem::remove_all(renders);
    ASSERT_NO_FATAL_FAILURE(render_under_both(*x_, dir_, renders, "1.5"));

    const QImage reference((renders / "opengl" / "window.png").c_str());
    const QImage software((renders / "software" / "window.png").c_str());
    ASSERT_EQ(reference.size(), software.size());
    const std::vector<RoundedBox> boxes = read_rounded(renders / "software" / "rounded");
    EXPECT_EQ(boxes.size(), 4u);
    for (const RoundedBox& b : boxes) {
        const int side = static_cast<int>(std::ceil(b.radius)) + 1;
        const QRect& r = b.box.rect;
        const std::pair<const char*, QPoint> corners[] = {
            {"top left", r.topLeft()},
            {"top right", {r.right() - side + 1, r.top()}},
            {"bottom left", {r.left(), r.bottom() - side + 1}},
            {"bottom right", {r.right() - side + 1, r.bottom() - side + 1}},
        };
        for (const auto& [corner, origin] : corners) {
            // The square's outermost pixel lies outside the rounded corner. A software pixel
            // further from the OpenGL one than half the box's contrast with that backdrop lies
            // on the other side of the box's edge: a notch.
            const auto at = [&](const QImage& image, int dx, int dy) {
                return image.pixel(origin.x() + dx, origin.y() + dy);
            };
            const int out_x = origin.x() == r.left() ? 0 : side - 1;
            const int out_y = origin.y() == r.top() ? 0 : side - 1;
            int contrast = 0;
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    contrast = std::max(
                        contrast,
                        max_channel_difference(at(reference, dx, dy), at(reference, out_x, out_y)));
            int notched = 0;
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx) {
                    if (2 * max_channel_difference(at(reference, dx, dy), at(software, dx, dy)) >
                        contrast)
                        ++notched;
                }
            EXPECT_EQ(notched, 0) << b.box.name << ", " << corner << " (contrast " << contrast
                                  << ")";
        }
    }
}

}  // namespace
