// The main window's offline page: with the platform unreachable at start-up the main window
// shows it, goes back to the start address every 10 seconds and on Retry, and shows the panel
// once the platform answers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "shell_harness.hpp"
#include "solvane/build_settings.hpp"
#include "x_display.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

const std::string panel_url =
    "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";
const std::vector<std::string> maximized{"_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ"};
constexpr Rgb offline_background{0x0b, 0x12, 0x20};
constexpr Rgb retry_button{0x2f, 0x8f, 0x5b};
constexpr Rgb heading_text{0xe6, 0xed, 0xf6};
constexpr Rgb error_line_text{0x56, 0x65, 0x7d};

// The server's own error page, in a colour that the offline page never shows.
constexpr Rgb server_error_page{0xff, 0x00, 0xff};
const std::string server_error_html =
    "<!doctype html><body style=\"margin:0;height:100vh;background:#ff00ff\">down</body>";

// The panel address: a page that reports where it is and how much history lies behind it.
const std::string panel_page = R"(<!doctype html><meta charset="utf-8"><script>
fetch('/__report/panel', {method: 'POST', body: JSON.stringify(
  {href: location.href, history: history.length, panel: window.__OM_PANEL_URL})});
</script><p>panel</p>)";

// A listener on the panel's port that takes each connection and closes it at once, so every
// load of the start address fails; it notes when each connection came.
class RefusingListener {
public:
    RefusingListener() {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(443);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listen_on(AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4);
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(443);
        v6.sin6_addr = in6addr_loopback;
        listen_on(AF_INET6, reinterpret_cast<sockaddr*>(&v6), sizeof v6);
        thread_ = std::thread([this] { serve(); });
    }
    ~RefusingListener() {
        stop_ = true;
        thread_.join();
        for (int fd : sockets_) {
            ::close(fd);
        }
    }
    RefusingListener(const RefusingListener&) = delete;
    RefusingListener& operator=(const RefusingListener&) = delete;

    bool listening() const { return !sockets_.empty(); }

    std::vector<Clock::time_point> connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    void listen_on(int family, sockaddr* address, socklen_t length) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (family == AF_INET6) {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        }
        if (fd >= 0 && ::bind(fd, address, length) == 0 && ::listen(fd, 16) == 0) {
            sockets_.push_back(fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }

    void serve() {
        std::vector<pollfd> polled;
        polled.reserve(sockets_.size());
        for (int fd : sockets_) {
            polled.push_back({fd, POLLIN, 0});
        }
        while (!stop_) {
            if (::poll(polled.data(), polled.size(), 100) <= 0) {
                continue;
            }
            for (auto& entry : polled) {
                if ((entry.revents & POLLIN) != 0) {
                    const int connection = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (connection >= 0) {
                        ::close(connection);
                        std::lock_guard lock(mutex_);
                        connections_.push_back(Clock::now());
                    }
                }
            }
        }
    }

    std::vector<int> sockets_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> connections_;
};

class ShellOffline : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = e2e_unavailable()) {
            GTEST_SKIP() << *why;
        }
        if (!FakeServer::available()) {
            GTEST_SKIP() << "needs the test preset's loopback certificate";
        }
    }

    // The main window of the run, once it shows the offline page.
    static std::optional<ClientWindow> offline_window(const ShellRun& run) {
        auto window = wait_for_window_of(run.pid(), maximized);
        if (!window) {
            ADD_FAILURE() << "no maximized main window";
            return std::nullopt;
        }
        // Its dark background, the green Retry button, the light heading and the grey error line.
        const bool shown = eventually(
            [&] {
                return find_colour(window->id, offline_background).pixels > 10000 &&
                       find_colour(window->id, retry_button).pixels > 100 &&
                       find_colour(window->id, heading_text).pixels > 10 &&
                       find_colour(window->id, error_line_text).pixels > 5;
            },
            20s);
        if (!shown) {
            ADD_FAILURE() << "the offline page did not appear; the shell wrote:\n" << run.log();
            return std::nullopt;
        }
        return window;
    }

    // Starts the platform with the panel page on the panel address.
    static std::optional<FakeServer> platform_up() {
        auto server = FakeServer::start({443, 8443});
        if (server) {
            answer_panel(*server, 200, panel_page);
        }
        return server;
    }

    // From now on the panel address is answered with `status` and `page`.
    static void answer_panel(const FakeServer& server, int status, const std::string& page) {
        server.script(ScriptedReply{.method = "GET",
                                    .path = "/app/solvane",
                                    .status = status,
                                    .body = page,
                                    .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    }

    static std::size_t panel_requests(const FakeServer& server) {
        const nlohmann::json requests = server.requests();
        return static_cast<std::size_t>(std::ranges::count_if(
            requests,
            [](const nlohmann::json& request) { return request["path"] == "/app/solvane"; }));
    }

    static void expect_panel_loaded(const FakeServer& server, const ShellRun& run) {
        auto reports = server.wait_reports("panel", 30s);
        ASSERT_FALSE(reports.empty()) << "the panel did not load; the shell wrote:\n" << run.log();
        const json seen = json::parse(reports.front());
        EXPECT_EQ(seen["href"], panel_url);
        EXPECT_EQ(seen["panel"], panel_url);
        EXPECT_EQ(seen["history"], 1) << "the offline page left no history entry behind";
        for (const auto& request : server.requests()) {
            if (request["path"] == "/app/solvane") {
                EXPECT_EQ(request["target"], "/app/solvane?standalone=1&sv=1.0.0.2")
                    << "the retry goes to exactly the start address";
            }
        }
    }
};

TEST_F(ShellOffline, ThePlatformDownAtStartUpShowsTheOfflinePageUntilThePanelLoads) {
    auto run = ShellRun::start({});
    ASSERT_TRUE(run);
    ASSERT_TRUE(offline_window(*run));
    // Nothing on the page is pressed: the 10-second timer brings the panel.
    auto server = platform_up();
    ASSERT_TRUE(server) << "the fake platform server did not start";
    expect_panel_loaded(*server, *run);
}

TEST_F(ShellOffline, RetryGoesBackToTheStartAddressAtOnce) {
    std::optional<RefusingListener> refusing(std::in_place);
    ASSERT_TRUE(refusing->listening()) << "port 443 is taken";
    auto run = ShellRun::start({});
    ASSERT_TRUE(run);
    auto window = offline_window(*run);
    ASSERT_TRUE(window);

    // Each failed retry brings a fresh offline page whose timer starts anew: wait for one, then
    // press Retry well before that page's timer can fire.
    const std::size_t before = refusing->connections().size();
    ASSERT_TRUE(eventually([&] { return refusing->connections().size() > before; }, 15s))
        << "the timer brought no retry";
    const Clock::time_point retried = refusing->connections().back();
    std::this_thread::sleep_for(2s);
    const std::size_t settled = refusing->connections().size();
    auto button = find_colour(window->id, retry_button);
    ASSERT_GT(button.pixels, 0);
    ASSERT_TRUE(click_at(button.x, button.y));
    ASSERT_TRUE(eventually([&] { return refusing->connections().size() > settled; }, 6s))
        << "Retry brought no request";
    EXPECT_LT(refusing->connections()[settled] - retried, 9s)
        << "the request came from the timer, not from Retry";

    // With the platform up, Retry brings the panel.
    refusing.reset();
    auto server = platform_up();
    ASSERT_TRUE(server) << "the fake platform server did not start";
    ASSERT_TRUE(eventually([&] { return find_colour(window->id, retry_button).pixels > 0; }, 5s));
    button = find_colour(window->id, retry_button);
    ASSERT_TRUE(click_at(button.x, button.y));
    expect_panel_loaded(*server, *run);
}

TEST_F(ShellOffline, AnHttpErrorAnswerShowsTheOfflinePageUntilThePanelLoads) {
    auto server = FakeServer::start({443, 8443});
    ASSERT_TRUE(server) << "the fake platform server did not start";
    answer_panel(*server, 404, server_error_html);
    auto run = ShellRun::start({});
    ASSERT_TRUE(run);
    auto window = offline_window(*run);
    ASSERT_TRUE(window) << "a 404 answer leaves the server's page";
    EXPECT_EQ(find_colour(window->id, server_error_page).pixels, 0);

    // A proxy's 503 on the timer's retry brings a fresh offline page.
    answer_panel(*server, 503, server_error_html);
    const std::size_t before = panel_requests(*server);
    ASSERT_TRUE(eventually([&] { return panel_requests(*server) > before; }, 15s))
        << "the timer brought no retry";
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(find_colour(window->id, server_error_page).pixels, 0)
        << "a 503 answer leaves the server's page";
    ASSERT_TRUE(offline_window(*run));

    // Once the panel answers, Retry brings it.
    server->reset();
    answer_panel(*server, 200, panel_page);
    const auto button = find_colour(window->id, retry_button);
    ASSERT_GT(button.pixels, 0);
    ASSERT_TRUE(click_at(button.x, button.y));
    expect_panel_loaded(*server, *run);
}

}  // namespace
}  // namespace solvane::testing
