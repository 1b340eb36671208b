// Pages call the shell's commands: admitted calls reach the dispatcher and are answered; the
// calling frame's own origin and the calling window decide; a second copy is started.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "fake_server.hpp"
#include "framework/acl.hpp"
#include "shell_harness.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const json null_reply = {{"ok", nullptr}};

json error_reply(const std::string& text) {
    return {{"err", text}};
}

using ShellCommands = ShellE2eTest;

TEST_F(ShellCommands, AHomeHostPageCallsCommandsAndGetsTheirAnswers) {
    auto run = ShellRun::start({"https://localhost/pages/shell_commands.html"});
    ASSERT_TRUE(run);
    auto results = report("commands", *run);
    ASSERT_TRUE(results);
    EXPECT_EQ((*results)["app_ready"], null_reply);
    EXPECT_EQ((*results)["gate_show"], null_reply);
    EXPECT_EQ((*results)["gate_open"], null_reply);
    EXPECT_EQ((*results)["misspelt"], error_reply(framework::not_allowed_error("ormel_app_redy")));
    EXPECT_EQ((*results)["capitalised"],
              error_reply(framework::not_allowed_error("Ormel_gate_open")));
    EXPECT_EQ((*results)["granted_without_command"],
              error_reply(framework::not_found_error("zelk_devtools")));
    EXPECT_EQ((*results)["open_relative"], error_reply("bad address"));
    EXPECT_EQ((*results)["open_http"], error_reply("foreign host refused"));
    const std::string number_error = (*results)["open_number"].value("err", "");
    EXPECT_NE(number_error.find("url"), std::string::npos) << number_error;
    EXPECT_NE(number_error.find("ormel_open_app_window"), std::string::npos) << number_error;
}

TEST_F(ShellCommands, ACrossOriginFrameInsideTheHomeHostPageIsRefused) {
    auto run = ShellRun::start({"https://localhost/pages/shell_commands.html"});
    ASSERT_TRUE(run);
    auto frame = report("frame", *run);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["origin"], "https://127.0.0.1");
    EXPECT_EQ((*frame).value("err", ""), framework::not_allowed_error("ormel_app_ready"))
        << frame->dump();
}

TEST_F(ShellCommands, APageListensForAnEventAndReceivesIt) {
    auto run = ShellRun::start({"https://localhost/pages/shell_commands.html"});
    ASSERT_TRUE(run);
    auto event = report("event", *run);
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["event"], "shell-e2e-ping");
    EXPECT_EQ((*event)["payload"], (json{{"n", 7}, {"text", "from the page"}}));
}

TEST_F(ShellCommands, APageOfAnotherAdmittedHostInTheMainWindowIsNotTheApplicationsOwn) {
    // The webview's network layer resolves every name under "localhost" to loopback itself,
    // so the second host of the test build needs no entry in /etc/hosts.
    const std::string gate_page =
        "https://" + std::string(build::second_host) + "/pages/shell_gate.html";
    auto run = ShellRun::start({"https://localhost/pages/shell_goto.html?to=" + gate_page});
    ASSERT_TRUE(run);
    auto gate = report("gate", *run);
    ASSERT_TRUE(gate);
    EXPECT_EQ((*gate)["origin"], "https://" + std::string(build::second_host));
    EXPECT_EQ((*gate)["gate_open"], error_reply("gate: not the application's own page"));
    EXPECT_EQ((*gate)["gate_show"], error_reply("gate: not the application's own page"));
    EXPECT_EQ((*gate)["app_ready"], error_reply("ready: not the application's own page"));
}

TEST_F(ShellCommands, OpenAppWindowStartsASecondCopyOnTheSerialisedAddress) {
    auto run = ShellRun::start({"https://localhost/pages/shell_open.html"});
    ASSERT_TRUE(run);
    auto opened = report("open", *run);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, null_reply);
    // The second copy's main window opens the address it was given as its start address.
    auto second = report("second", *run);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["panel"], "https://localhost:8443/pages/shell_panel.html?report=second");
    EXPECT_EQ((*second)["href"], "https://localhost:8443/pages/shell_panel.html?report=second");

    bool second_window = false;
    for (int i = 0; i < 400 && !second_window; ++i) {
        for (const auto& window : client_windows()) {
            second_window = second_window ||
                            (window.pid && *window.pid != run->pid() && window.name == "Solvane");
        }
        if (!second_window) {
            std::this_thread::sleep_for(50ms);
        }
    }
    EXPECT_TRUE(second_window) << "no window of a second shell process";
}

}  // namespace
}  // namespace solvane::testing
