// The panel drives its windows: it sizes, fullscreens, frames and raises the window it runs
// in, and opens further panel windows, as the window manager of the test display sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "fake_server.hpp"
#include "framework/acl.hpp"
#include "shell_harness.hpp"
#include "solvane/build_settings.hpp"
#include "x_display.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const json null_reply = {{"ok", nullptr}};
const std::string panel_url =
    "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";
const std::vector<std::string> maximized{"_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ"};
const std::string fullscreen = "_NET_WM_STATE_FULLSCREEN";

json error_reply(const std::string& text) {
    return {{"err", text}};
}

std::optional<ClientWindow> client(const std::string& id) {
    for (auto& window : client_windows()) {
        if (window.id == id) {
            return window;
        }
    }
    return std::nullopt;
}

bool has_state(const std::string& id, const std::string& state) {
    auto window = client(id);
    return window && std::ranges::find(window->states, state) != window->states.end();
}

// The window's frame is centred in the work area (within a pixel of rounding).
bool centred(const std::string& id) {
    auto rect = client_rect(id);
    auto frame = cardinals(id, "_NET_FRAME_EXTENTS");
    auto area = cardinals("", "_NET_WORKAREA");
    if (!rect || frame.size() != 4 || area.size() < 4) {
        return false;
    }
    const long left = rect->x - frame[0] - area[0];
    const long right = area[0] + area[2] - (rect->x + rect->width + frame[1]);
    const long top = rect->y - frame[2] - area[1];
    const long bottom = area[1] + area[3] - (rect->y + rect->height + frame[3]);
    return std::labs(left - right) <= 2 && std::labs(top - bottom) <= 2;
}

// What the window manager shows of a window, for failure messages.
std::string describe(const std::string& id) {
    std::string text;
    if (auto rect = client_rect(id)) {
        text += "client " + std::to_string(rect->x) + "," + std::to_string(rect->y) + " " +
                std::to_string(rect->width) + "x" + std::to_string(rect->height);
    }
    for (const char* property : {"_NET_FRAME_EXTENTS", "_NET_WORKAREA"}) {
        text += std::string("; ") + property + ":";
        for (long value : cardinals(property[5] == 'W' ? "" : id, property)) {
            text += " " + std::to_string(value);
        }
    }
    if (auto window = client(id)) {
        text += "; states:";
        for (const auto& state : window->states) {
            text += " " + state;
        }
    }
    return text;
}

bool sized(const std::string& id, int width, int height) {
    auto rect = client_rect(id);
    return rect && rect->width == width && rect->height == height;
}

bool framed(const std::string& id) {
    auto frame = cardinals(id, "_NET_FRAME_EXTENTS");
    return frame.size() == 4 && (frame[0] + frame[1] + frame[2] + frame[3]) > 0;
}

bool frameless(const std::string& id) {
    auto frame = cardinals(id, "_NET_FRAME_EXTENTS");
    return frame.size() == 4 && frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 0;
}

std::vector<ClientWindow> windows_named(pid_t pid, const std::string& name) {
    std::vector<ClientWindow> found;
    for (auto& window : client_windows()) {
        if (window.pid == pid && window.name == name) {
            found.push_back(window);
        }
    }
    return found;
}

// Waits (bounded) for a window of `pid` with that name.
std::optional<ClientWindow> wait_for_window_named(pid_t pid, const std::string& name) {
    std::optional<ClientWindow> window;
    eventually([&] {
        auto found = windows_named(pid, name);
        if (!found.empty()) {
            window = found.front();
        }
        return window.has_value();
    });
    return window;
}

class ShellWindows : public ShellE2eTest {
protected:
    // Lets the page go on past the step of that name.
    static void go(const std::string& name) {
        server_->script(ScriptedReply{.method = "GET",
                                      .path = "/go/" + name,
                                      .status = 200,
                                      .body = "go",
                                      .headers = {{"Content-Type", "text/plain"}}});
    }

    static bool requested(const std::string& target) {
        return std::ranges::any_of(
            server_->requests(), [&](const auto& request) { return request["target"] == target; });
    }
};

TEST_F(ShellWindows, WindowCtlSizesFullscreensAndFramesTheCallingWindow) {
    auto run = ShellRun::start({"https://localhost/pages/shell_window_ctl.html"});
    ASSERT_TRUE(run);
    auto window = wait_for_window_of(run->pid(), maximized);
    ASSERT_TRUE(window) << "no maximized main window";
    const std::string id = window->id;
    go("start");

    auto size = report("size", *run);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, null_reply);
    EXPECT_TRUE(eventually([&] {
        return !has_state(id, maximized[0]) && sized(id, 1280, 800) && centred(id);
    })) << "size from the maximized state: 1280 by 800, centred; "
        << describe(id);
    go("size");

    auto full = report("fullscreen", *run);
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, null_reply);
    EXPECT_TRUE(eventually([&] { return has_state(id, fullscreen); }));
    go("fullscreen");

    auto resize = report("resize", *run);
    ASSERT_TRUE(resize);
    EXPECT_EQ(*resize, null_reply);
    EXPECT_TRUE(eventually([&] {
        return !has_state(id, fullscreen) && sized(id, 900, 600) && centred(id);
    })) << "size leaves fullscreen; "
        << describe(id);
    go("resize");

    auto without_frame = report("frameless", *run);
    ASSERT_TRUE(without_frame);
    EXPECT_EQ(*without_frame, null_reply);
    EXPECT_TRUE(eventually([&] { return frameless(id); }));
    go("frameless");

    auto with_frame = report("framed", *run);
    ASSERT_TRUE(with_frame);
    EXPECT_EQ(*with_frame, null_reply);
    EXPECT_TRUE(eventually([&] { return framed(id); }));
    go("framed");

    auto unknown = report("unknown", *run);
    ASSERT_TRUE(unknown);
    for (const char* key : {"bogus", "capital", "leading_space", "empty"}) {
        EXPECT_EQ((*unknown)[key], error_reply("ormel_window_ctl: unknown op")) << key;
    }
    for (const char* key : {"wrong_width", "no_op"}) {
        const std::string text = (*unknown)[key].value("err", "");
        EXPECT_NE(text.find("ormel_window_ctl"), std::string::npos) << key << ": " << text;
    }
    EXPECT_NE((*unknown)["wrong_width"].value("err", "").find("width"), std::string::npos);
    EXPECT_NE((*unknown)["no_op"].value("err", "").find("op"), std::string::npos);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(sized(id, 900, 600) && framed(id) && !has_state(id, fullscreen))
        << "an unknown op leaves the window as it was";
    go("unknown");

    auto maximize = report("maximize", *run);
    ASSERT_TRUE(maximize);
    EXPECT_EQ(*maximize, null_reply);
    EXPECT_TRUE(wait_for_window_of(run->pid(), maximized));
}

TEST_F(ShellWindows, OpenWindowOpensFocusesAndRefusesPanelWindows) {
    auto run = ShellRun::start({"https://localhost/pages/shell_open_window.html"});
    ASSERT_TRUE(run);
    auto main_window = wait_for_window_of(run->pid(), maximized);
    ASSERT_TRUE(main_window);
    go("start");

    // A window under a granted label: its page may call commands, with the panel address as
    // its panel global and no boot language.
    auto opened = report("private", *run);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, null_reply);
    auto seen = report("seen-private", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["panelType"], "string");
    EXPECT_EQ((*seen)["panel"], panel_url);
    EXPECT_EQ((*seen)["langType"], "undefined");
    EXPECT_EQ((*seen)["href"],
              "https://localhost:8443/pages/shell_panel_window.html?report=private");
    EXPECT_EQ((*seen)["call"], error_reply("ormel_window_ctl: unknown op"));
    std::optional<ClientWindow> private_window;
    ASSERT_TRUE(eventually([&] {
        auto found = windows_named(run->pid(), "Private window");
        if (found.size() == 1) {
            private_window = found.front();
        }
        return private_window && active_window() == private_window->id;
    })) << "the new window is shown and focused";
    EXPECT_TRUE(sized(private_window->id, 640, 360)) << "built with at least 480 by 360";
    go("private");

    // The main window's page raises its own window.
    auto front = report("front", *run);
    ASSERT_TRUE(front);
    EXPECT_EQ(*front, null_reply);
    EXPECT_TRUE(eventually([&] { return active_window() == main_window->id; }))
        << "front gives the calling window the focus";
    go("front");

    // The same label again: the open window is brought forward and nothing is loaded.
    auto again = report("again", *run);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, null_reply);
    EXPECT_TRUE(eventually([&] { return active_window() == private_window->id; }))
        << "the open window gets the focus again";
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(requested("/pages/shell_panel_window.html?report=again"));
    EXPECT_EQ(windows_named(run->pid(), "Private window").size(), 1u);
    EXPECT_TRUE(windows_named(run->pid(), "Another title").empty());
    EXPECT_TRUE(sized(private_window->id, 640, 360));
    go("again");

    // Without a label: an "ormel-game" window, whose pages the grant admits to no command.
    auto game = report("game", *run);
    ASSERT_TRUE(game);
    EXPECT_EQ(*game, null_reply);
    auto game_seen = report("seen-game", *run);
    ASSERT_TRUE(game_seen);
    EXPECT_EQ((*game_seen)["panel"], panel_url);
    EXPECT_EQ((*game_seen)["call"], error_reply(framework::not_allowed_error("ormel_window_ctl")));
    EXPECT_TRUE(eventually([&] {
        return windows_named(run->pid(), "\u0627\u0648\u0631\u0645\u0644").size() == 1;
    })) << "titled with the default title";
    go("game");

    auto refused = report("refused", *run);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["foreign"], error_reply("ormel_open_window: foreign host refused"));
    EXPECT_EQ((*refused)["http"], error_reply("ormel_open_window: foreign host refused"));
    EXPECT_EQ((*refused)["relative"], error_reply("ormel_open_window: bad address"));
    EXPECT_EQ((*refused)["foreign_main"], error_reply("ormel_open_window: foreign host refused"));
    const std::string title_error = (*refused)["wrong_title"].value("err", "");
    EXPECT_NE(title_error.find("title"), std::string::npos) << title_error;
    go("refused");

    // Label "main" brings the main window forward and loads nothing.
    auto main = report("main", *run);
    ASSERT_TRUE(main);
    EXPECT_EQ(*main, null_reply);
    EXPECT_TRUE(eventually([&] { return active_window() == main_window->id; }));
    EXPECT_FALSE(requested("/pages/shell_panel_window.html?report=never"));
    go("main");

    // A close from the private window's own page ends that window only.
    go("private-close");
    EXPECT_TRUE(eventually([&] { return windows_named(run->pid(), "Private window").empty(); }));
    EXPECT_TRUE(client(main_window->id));
}

// The webview's own error page of this build, and a server's error page, show neither of the
// offline page's colours.
TEST_F(ShellWindows, APanelWindowThatFailsToLoadKeepsTheWebviewsOwnErrorPage) {
    auto run = ShellRun::start({"https://localhost/pages/shell_open_window.html"});
    ASSERT_TRUE(run);
    ASSERT_TRUE(wait_for_window_of(run->pid(), maximized));
    for (const char* step : {"start", "private", "front", "again", "game", "refused", "main"}) {
        go(step);
    }
    auto unreachable = report("unreachable", *run);
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(*unreachable, null_reply);
    const std::optional<ClientWindow> window = wait_for_window_named(run->pid(), "Unreachable");
    ASSERT_TRUE(window);
    // Long enough for the refused connection to fail and its page to be drawn.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(find_colour(window->id, {0x0b, 0x12, 0x20}).pixels, 0);
    EXPECT_EQ(find_colour(window->id, {0x2f, 0x8f, 0x5b}).pixels, 0);

    // A page the server answers with "not found" stays as the server sent it.
    server_->script(ScriptedReply{
        .method = "GET",
        .path = "/pages/shell_missing.html",
        .status = 404,
        .body = "<!doctype html><body style=\"margin:0;height:100vh;background:#ff00ff\">",
        .headers = {{"Content-Type", "text/html"}}});
    go("unreachable");
    auto missing = report("missing", *run);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, null_reply);
    const std::optional<ClientWindow> missing_window = wait_for_window_named(run->pid(), "Missing");
    ASSERT_TRUE(missing_window);
    EXPECT_TRUE(eventually([&] {
        return find_colour(missing_window->id, {0xff, 0x00, 0xff}).pixels > 10000;
    })) << "the server's page is shown";
    EXPECT_EQ(find_colour(missing_window->id, {0x0b, 0x12, 0x20}).pixels, 0);
}

}  // namespace
}  // namespace solvane::testing
