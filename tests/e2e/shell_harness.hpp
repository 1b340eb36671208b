#pragma once
// Running the real ormel-solvane under the test session's X display, and looking at what it
// made: its windows (through xprop) and the processes it started (through /proc).

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_server.hpp"

namespace solvane::testing {

// Environment changes for one run: a value sets the variable, nullopt removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Why an end-to-end test cannot run here, or nullopt when it can.
std::optional<std::string> e2e_unavailable();

// One run of the shell in a process group of its own, with a private HOME and XDG folders and
// the C.UTF-8 locale unless `env` says otherwise. Ending the run ends every process of the
// group, the copies the shell started of itself included.
class ShellRun {
public:
    static std::optional<ShellRun> start(std::vector<std::string> arguments,
                                         const EnvChanges& env = {});

    ShellRun(ShellRun&& other) noexcept;
    ShellRun& operator=(ShellRun&&) = delete;
    ShellRun(const ShellRun&) = delete;
    ~ShellRun();

    pid_t pid() const { return pid_; }
    // The other processes of the run's group (the webview's helpers, further copies).
    std::vector<pid_t> group_members() const;
    // What the shell wrote to its standard output and error so far.
    std::string log() const;
    // Waits (bounded) for the shell to exit by itself; its exit status, or nullopt.
    std::optional<int> wait_for_exit(int timeout_ms);

private:
    ShellRun() = default;
    void stop();

    pid_t pid_ = -1;
    bool reaped_ = false;
    std::filesystem::path home_;
};

// The path of the program under test.
std::string shell_program();

struct ClientWindow {
    std::string id;
    std::string name;                 // _NET_WM_NAME
    std::vector<std::string> states;  // _NET_WM_STATE atoms
    std::optional<pid_t> pid;         // _NET_WM_PID
};

// The window manager's client windows.
std::vector<ClientWindow> client_windows();

// Waits (bounded) for a client window of `pid` that has every one of `states`.
std::optional<ClientWindow> wait_for_window_of(pid_t pid, const std::vector<std::string>& states);

// The environment a process was started with, by name; empty when it cannot be read.
std::map<std::string, std::string> process_environment(pid_t pid);

// A suite that runs the shell against one fake platform server on the panel's port 443 and on
// 8443 for addresses with another port. Each test starts from a reset server.
class ShellE2eTest : public FakeServerSuite {
protected:
    static void SetUpTestSuite() {
        if (!e2e_unavailable()) {
            start_server({443, 8443});
        }
    }

    void SetUp() override {
        if (auto why = e2e_unavailable()) {
            GTEST_SKIP() << *why;
        }
        FakeServerSuite::SetUp();
    }

    // The first report of that name that a page posted, parsed; a failure when none came.
    static std::optional<nlohmann::json> report(const std::string& name, const ShellRun& run) {
        auto reports = server_->wait_reports(name, std::chrono::seconds(60));
        if (reports.empty()) {
            ADD_FAILURE() << "no report '" << name << "'; the shell wrote:\n" << run.log();
            return std::nullopt;
        }
        return nlohmann::json::parse(reports.front());
    }
};

// Polls `condition` every 50 ms until it holds or `timeout` has passed; its last answer.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The text of a test page in tests/e2e/pages.
std::string page_text(const std::string& name);

}  // namespace solvane::testing
