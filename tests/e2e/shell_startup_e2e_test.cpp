// The shell starts: the main window, maximized, on the start address, with the page globals
// set before the page's own scripts; the command line and the environment defaults.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "fake_server.hpp"
#include "shell_harness.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string panel_url =
    "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";
const std::string persian_title = "\u0633\u0648\u0644\u0648\u0627\u0646";
const std::vector<std::string> maximized{"_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ"};

class ShellStartup : public ShellE2eTest {
protected:
    void SetUp() override {
        ShellE2eTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The panel address serves the panel test page.
        server_->script(ScriptedReply{.method = "GET",
                                      .path = "/app/solvane",
                                      .status = 200,
                                      .body = page_text("shell_panel.html"),
                                      .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    }

    static std::vector<std::string> request_targets(int port) {
        std::vector<std::string> targets;
        for (const auto& request : server_->requests()) {
            if (request["method"] == "GET" && request["port"] == port) {
                targets.push_back(request["target"]);
            }
        }
        return targets;
    }
};

TEST_F(ShellStartup, OpensMaximizedOnThePanelAddressWithItsGlobalsAlreadySet) {
    auto run = ShellRun::start({});
    ASSERT_TRUE(run);
    auto seen = report("panel", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["panelType"], "string");
    EXPECT_EQ((*seen)["panel"], panel_url);
    EXPECT_EQ((*seen)["langType"], "string");
    EXPECT_EQ((*seen)["lang"], "");  // no registry tool on this system
    EXPECT_EQ((*seen)["href"], panel_url);
    EXPECT_EQ((*seen)["api"], "object");

    auto window = wait_for_window_of(run->pid(), maximized);
    ASSERT_TRUE(window) << "no maximized window of the shell";
    EXPECT_EQ(window->name, "Solvane");

    auto targets = request_targets(443);
    EXPECT_NE(std::ranges::find(targets, "/app/solvane?standalone=1&sv=1.0.0.2"), targets.end());
}

TEST_F(ShellStartup, PersianUserGetsThePersianTitleAndTheInstallersLanguage) {
    // A `reg` on PATH that answers like the real tool for a Persian installation.
    std::string pattern = (fs::temp_directory_path() / "shell-e2e-reg-XXXXXX").string();
    fs::path tools = ::mkdtemp(pattern.data());
    std::ofstream(tools / "reg") << "#!/bin/sh\n"
                                    "printf '%s\\n' \"$@\" > '"
                                 << (tools / "args").string()
                                 << "'\n"
                                    "printf '\\r\\nHKEY_CURRENT_USER\\\\Software\\r\\n"
                                    "    Installer Language    REG_SZ    1065\\r\\n\\r\\n'\n";
    fs::permissions(tools / "reg", fs::perms::owner_all);
    auto run =
        ShellRun::start({}, {{"LANG", "fa_IR.UTF-8"},
                             {"PATH", tools.string() + ":" + std::string(std::getenv("PATH"))}});
    ASSERT_TRUE(run);
    auto seen = report("panel", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["lang"], "fa");
    auto window = wait_for_window_of(run->pid(), maximized);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->name, persian_title);

    std::ifstream args_file(tools / "args");
    std::stringstream args;
    args << args_file.rdbuf();
    // The only candidate is the identifier's second dot-separated part.
    std::string_view identifier = build::identifier;
    auto rest = identifier.substr(identifier.find('.') + 1);
    EXPECT_EQ(args.str(), "query\nHKCU\\Software\\" + std::string(rest.substr(0, rest.find('.'))) +
                              "\\Ormel-solvane\n/v\nInstaller Language\n");
    fs::remove_all(tools);
}

TEST_F(ShellStartup, AHomeHostArgumentWithAnotherPortAndAQuotedQueryIsLoadedAndKeptExactly) {
    const std::string argument = "https://localhost:8443/pages/shell_panel.html?report=arg&q=\"x\"";
    auto run = ShellRun::start({argument});
    ASSERT_TRUE(run);
    auto seen = report("arg", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["panel"], argument);
    EXPECT_EQ((*seen)["href"],
              "https://localhost:8443/pages/shell_panel.html?report=arg&q=%22x%22");
    auto targets = request_targets(8443);
    EXPECT_NE(std::ranges::find(targets, "/pages/shell_panel.html?report=arg&q=%22x%22"),
              targets.end());
    EXPECT_TRUE(request_targets(443).empty()) << "the panel address was requested too";
}

TEST_F(ShellStartup, ArgumentsOffTheHomeHostAreIgnored) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"another host", {"https://second.localhost/pages/shell_panel.html?report=other"}},
        {"plain http", {"http://localhost/pages/shell_panel.html?report=other"}},
        {"not an address", {"shell_panel.html?report=other"}},
        {"only argument 1 counts",
         {"--no-such-option", "https://localhost/pages/shell_panel.html?report=other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto run = ShellRun::start(c.arguments);
        ASSERT_TRUE(run);
        auto seen = report("panel", *run);
        ASSERT_TRUE(seen);
        EXPECT_EQ((*seen)["panel"], panel_url);
        EXPECT_EQ((*seen)["href"], panel_url);
        for (const auto& target : request_targets(443)) {
            EXPECT_FALSE(target.starts_with("/pages/shell_panel.html")) << target;
        }
    }
}

TEST_F(ShellStartup, WithoutADisplayItSaysWhyAndFails) {
    auto run = ShellRun::start({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->wait_for_exit(30000), 1);
    EXPECT_NE(run->log().find("error while running ormel desktop shell: cannot open the display"),
              std::string::npos)
        << run->log();
}

TEST_F(ShellStartup, WebkitSwitchesAreSetOnlyWhenAbsent) {
    struct Case {
        const char* what;
        EnvChanges env;
        std::string dmabuf;
        std::string compositing;
    };
    const Case cases[] = {
        {"both absent", {}, "1", "1"},
        {"set empty stays empty", {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}}, "", "1"},
        {"set to 0 stays 0", {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}}, "1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto run = ShellRun::start({}, c.env);
        ASSERT_TRUE(run);
        ASSERT_TRUE(report("panel", *run));
        // The webview's helper processes inherit the shell's environment as it was after the
        // defaults were applied.
        auto helpers = run->group_members();
        ASSERT_FALSE(helpers.empty()) << "the shell started no process";
        for (pid_t helper : helpers) {
            auto environment = process_environment(helper);
            ASSERT_TRUE(environment.contains("WEBKIT_DISABLE_DMABUF_RENDERER")) << helper;
            EXPECT_EQ(environment["WEBKIT_DISABLE_DMABUF_RENDERER"], c.dmabuf) << helper;
            ASSERT_TRUE(environment.contains("WEBKIT_DISABLE_COMPOSITING_MODE")) << helper;
            EXPECT_EQ(environment["WEBKIT_DISABLE_COMPOSITING_MODE"], c.compositing) << helper;
        }
    }
}

}  // namespace
}  // namespace solvane::testing
