// A private X server (Xvfb) for one test, and the pointer and window actions a test takes on it:
// xdotool finds windows and moves and presses the pointer; a window is closed the way a window
// manager closes it, with a WM_DELETE_WINDOW message, since no window manager runs here; and the
// ways a window is lost without a close: destroyed by another client, its client's connection
// killed, the server killed.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"

namespace test {

// True when `tool` is an executable file in a directory of PATH.
inline bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / tool;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XServer {
  public:
    // Xvfb picks a free display number itself (-displayfd) and writes it once it accepts
    // clients, so tests running side by side never race for a number. Given a display name
    // (":N"), it starts on that one, and a client may try to connect before it is ready.
    explicit XServer(const TempDir& dir, const std::string& display = "") : dir_(dir) {
        std::vector<std::string> argv{"Xvfb",      "-screen", "0",       "1400x900x24",
                                      "-nolisten", "tcp",     "-noreset"};
        if (display.empty()) {
            argv.insert(argv.begin() + 1, {"-displayfd", "1"});
        } else {
            argv.insert(argv.begin() + 1, display);
            display_ = display;
        }
        xvfb_ = std::make_unique<ChildProcess>(argv, Env{}, dir.path(), "xvfb");
    }

    // A display number that no X server on this machine uses now.
    static std::string unused_display() {
        for (int n = 200 + getpid() % 500;; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0)
                return ":" + std::to_string(n);
        }
    }
    ~XServer() {
        xvfb_->send(SIGTERM);
        if (!xvfb_->wait_for_exit(std::chrono::seconds(5))) xvfb_->send(SIGKILL);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name once the server is ready, or nothing when it did not start in time.
    std::optional<std::string> wait_until_ready(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && xvfb_->running()) {
            const std::string out = xvfb_->out();
            if (display_.empty() && out.find('\n') != std::string::npos) {
                // Not ":" + a temporary string, which GCC 12 takes for an overlapping copy.
                display_ = std::string(":").append(out, 0, out.find('\n'));
                return display_;
            }
            if (!display_.empty() && accepts_clients()) return display_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    const std::string& display() const { return display_; }
    std::string log() const { return xvfb_->err(); }

    // Kills the server, as a crash does: its clients are not told beforehand.
    bool kill() {
        xvfb_->send(SIGKILL);
        return xvfb_->wait_for_exit(std::chrono::seconds(5));
    }

    // Runs xdotool on this display to its end: its standard output, or nothing on failure.
    std::optional<std::string> xdotool(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess tool(argv, {{"DISPLAY", display_}}, dir_.path(), "xdotool");
        if (!tool.wait_for_exit(std::chrono::seconds(10)) || tool.exit_status() != 0)
            return std::nullopt;
        return tool.out();
    }

    // The first shown window whose title is exactly `title`, polled until the limit.
    std::optional<std::string> wait_for_window(const std::string& title,
                                               std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && xvfb_->running()) {
            if (auto ids = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})) {
                if (const auto end = ids->find('\n'); end != std::string::npos && end > 0)
                    return ids->substr(0, end);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // Position on the screen and size of a window.
    std::optional<WindowGeometry> geometry(const std::string& window) const {
        auto shell = xdotool({"getwindowgeometry", "--shell", window});
        if (!shell) return std::nullopt;
        WindowGeometry g;
        int found = 0;
        std::istringstream lines(*shell);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            for (auto [name, field] :
                 {std::pair{"X", &g.x}, std::pair{"Y", &g.y}, std::pair{"WIDTH", &g.width},
                  std::pair{"HEIGHT", &g.height}}) {
                if (key == name) {
                    *field = value;
                    ++found;
                }
            }
        }
        if (found != 4) return std::nullopt;
        return g;
    }

    // Moves the pointer to (x, y) on the screen and presses or releases the left button there.
    bool press(int x, int y) const {
        return xdotool(
                   {"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"})
            .has_value();
    }
    bool release() const { return xdotool({"mouseup", "1"}).has_value(); }
    bool click(int x, int y) const {
        return xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"})
            .has_value();
    }

    // The colour (0xRRGGBB) shown at (x, y) on the screen.
    std::optional<std::uint32_t> pixel(int x, int y) const {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        std::optional<std::uint32_t> colour;
        if (!xcb_connection_has_error(c)) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            auto* image = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                              static_cast<int16_t>(y), 1, 1, ~0u),
                nullptr);
            // A 24-bit screen stores each pixel in 32 bits, blue first.
            if (image != nullptr && xcb_get_image_data_length(image) >= 4) {
                const std::uint8_t* p = xcb_get_image_data(image);
                colour = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            }
            std::free(image);
        }
        xcb_disconnect(c);
        return colour;
    }

    // Polls the colour at (x, y) until `wanted` accepts it.
    template <typename Wanted>
    bool wait_for_pixel(int x, int y, Wanted wanted, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && xvfb_->running()) {
            if (auto colour = pixel(x, y); colour && wanted(*colour)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Destroys the window from this client (xdotool's windowclose): no close request comes.
    bool destroy_window(const std::string& window) const {
        return xdotool({"windowclose", window}).has_value();
    }

    // Ends the connection of the client that created the window, as xkill does.
    bool kill_client(const std::string& window) const {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        bool ok = !xcb_connection_has_error(c);
        if (ok) {
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_kill_client_checked(c, static_cast<std::uint32_t>(std::stoul(window))));
            ok = error == nullptr;
            std::free(error);
        }
        xcb_disconnect(c);
        return ok;
    }

    // Asks the window to close, as a window manager's close button does.
    bool close_window(const std::string& window) const {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        auto atom = [c](const char* name) {
            auto* reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
            xcb_atom_t a = XCB_ATOM_NONE;
            if (reply != nullptr) a = reply->atom;
            std::free(reply);
            return a;
        };
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(std::stoul(window));
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        bool ok = message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE;
        if (ok) {
            // The checked request waits for the server's answer: a connection closed straight
            // after a plain flush can lose the request.
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_send_event_checked(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                          reinterpret_cast<const char*>(&message)));
            ok = error == nullptr;
            std::free(error);
        }
        xcb_disconnect(c);
        return ok;
    }

  private:
    bool accepts_clients() const {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        const bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        return ok;
    }

    const TempDir& dir_;
    std::string display_;
    std::unique_ptr<ChildProcess> xvfb_;
};

}  // namespace test
