// The shared sign-in as the panel and the person at the desktop see it: a stored sign-in opens
// the panel through the hand-off address, the panel's commands write, adopt, query and forget
// the record, and a sign-out made by another program clears the main window and reloads it.
// The record is kept in the build's own credential-store entry, shared by the end-to-end tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "shell_harness.hpp"
#include "signin/credential_entry.hpp"
#include "signin/handoff.hpp"
#include "signin/shared_record.hpp"
#include "solvane/build_settings.hpp"
#include "x_display.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The panel address is compared whole, query included. The hand-off test spells out the same host,
// path and query again, percent-encoded in its `next` parameter, so a change here has to be made
// there too.
const std::string panel_url =
    "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";
// These values are long and distinctive so that a plain text search of the log cannot hit them by
// accident. A secret added here is looked for only once it is also listed in `expect_no_secret`.
const std::string access_token = "access-E2E-3b1d9f7a5c";
const std::string ticket_text = "ticket-E2E-8e6c4a2f0d1b";
const std::string user_id = "user-E2E-2c4e6a";
const std::string refresh_text = "refresh-E2E-7d5b3f1e9c";
// The renewed pair differs from the first one, so a stored record holding this refresh text proves
// that the record was rewritten after the refresh and not merely left in place.
const std::string renewed_refresh_text = "refresh-E2E-RENEWED-4a2c";
const std::string renewed_access_text = "access-E2E-RENEWED-6e8a";

// Each time the shell acts on a foreign sign-out it logs this text, so the tests count it to tell
// "not at all" from "once" and "twice".
const std::string watch_line =
    "[ormel-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in "
    "wall\n";

// The search resumes one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa". An empty part would give the text's length plus one.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The sign-in log lines of a log, in order.
std::string signin_lines(const std::string& log) {
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[ormel-signin] ")) {
            // `getline` drops the line end, so it is put back; a last line without one gains it
            // too. Expected texts therefore end each line with "\n".
            lines += line + "\n";
        }
    }
    return lines;
}

// Holds every other thread of one process at its opening of one file, until released; its
// main thread (the UI thread) and other processes open the file as usual. The kernel lets
// every held opening go when the guard ends.
class OpenGuard {
public:
    // Permission events need the content class, and `FAN_REPORT_TID` makes each event name the
    // opening thread instead of its process, which `serve` relies on. The mark sits on an existing
    // file, so the file must be there beforehand and be rewritten in place afterwards. If either
    // call fails no thread starts, and `active` tells the test so.
    OpenGuard(pid_t process, const fs::path& file) : process_(process) {
        fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_REPORT_TID, O_RDONLY);
        if (fd_ >= 0 &&
            fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) == 0) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    OpenGuard(const OpenGuard&) = delete;
    OpenGuard& operator=(const OpenGuard&) = delete;
    // The thread is joined before the descriptor is closed, since `serve` polls, reads and answers
    // on it until it ends.
    ~OpenGuard() {
        release();
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    // True only while the serving thread is there to be joined: false when the setup failed and
    // false again after `release`.
    bool active() const { return thread_.joinable(); }
    // The count only grows, so this stays true after the held openings have been let go.
    bool holds_one() const { return held_.load() > 0; }
    // Waits for `serve` to notice the flag and answer what it holds, so on return the held threads
    // can run on. A second call does nothing, which lets a test release early and the destructor
    // call it again.
    void release() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    // The kernel matches a verdict to its opening by the event's descriptor, so the answer is
    // written before that descriptor is closed. Each event brings its own descriptor, which this
    // method uses up.
    void answer(int event_fd, std::uint32_t verdict) const {
        const fanotify_response response{event_fd, verdict};
        static_cast<void>(write(fd_, &response, sizeof response));
        close(event_fd);
    }
    // Runs on the guard's own thread and answers the openings of every process that touches the
    // file, the test's own included. Were it to stop answering while the mark stands, those
    // openings would block.
    void serve() {
        std::vector<int> held;
        std::array<char, 4096> buffer{};
        while (!stop_.load()) {
            pollfd entry{fd_, POLLIN, 0};
            // The 100 ms limit bounds how long `release` waits when no event comes. A timeout or
            // an error just leads back to the check of the stop flag.
            if (poll(&entry, 1, 100) != 1) {
                continue;
            }
            const ssize_t length = read(fd_, buffer.data(), buffer.size());
            // Each event is copied out of the buffer: its place there need not suit its type.
            fanotify_event_metadata header{};
            // One read may return several events, each giving its own length. With two bare
            // 24-byte events, length is 48: offsets 0 and 24 are handled, and at 48 no full header
            // fits, so the loop ends. A failed or empty read skips the loop.
            for (std::size_t offset = 0;
                 length > 0 && offset + sizeof header <= static_cast<std::size_t>(length);
                 offset += header.event_len) {
                std::memcpy(&header, buffer.data() + offset, sizeof header);
                // A length shorter than the header, zero above all, would keep the offset from
                // moving on properly and could loop without end.
                if (header.event_len < sizeof header) {
                    break;
                }
                const fanotify_event_metadata* event = &header;
                const pid_t thread = event->pid;
                // On Linux the main thread's id equals the process id, so the first test lets the
                // UI thread through. The task directory lists only the threads of that process, so
                // an opening by any other program fails the second test.
                const bool other_thread_of_process =
                    thread != process_ && fs::exists("/proc/" + std::to_string(process_) +
                                                     "/task/" + std::to_string(thread));
                if (other_thread_of_process) {
                    // Leaving the event unanswered is what holds the thread: its open call does
                    // not return until a verdict is written. The descriptor is kept for that later
                    // answer.
                    held.push_back(event->fd);
                    held_.fetch_add(1);
                } else {
                    answer(event->fd, FAN_ALLOW);
                }
            }
        }
        // Reached only after the stop flag is set, so every held opening is let go together.
        for (const int event_fd : held) {
            answer(event_fd, FAN_ALLOW);
        }
    }

    pid_t process_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> held_{0};
    std::thread thread_;
};

class ShellSignin : public ShellE2eTest {
protected:
    void SetUp() override {
        ShellE2eTest::SetUp();
        // The base set-up may skip or fail the test; a plain return from it does not stop this
        // method, so its outcome is asked for here.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The credential entry outlives a test run, so a record left by an earlier test would
        // otherwise count as a stored sign-in at the next start.
        ASSERT_TRUE(signin::vault_delete(entry()));
        const std::string pattern_text = (fs::temp_directory_path() / "signin-e2e-XXXXXX").string();
        // `mkdtemp` writes the chosen name over the X's, so it needs a writable copy. `dir_` is
        // set only after it succeeds, and an empty `dir_` tells `TearDown` that there is nothing
        // to remove.
        std::string pattern = pattern_text;
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        serve_panel("/app/solvane");
    }
    void TearDown() override {
        static_cast<void>(signin::vault_delete(entry()));
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    static signin::VaultEntryId entry() {
        return signin::vault_entry_id(std::string(build::signin_service));
    }
    // A failed load and an absent record both come back as empty. Tests assert that there is a
    // value before they look into it.
    static std::optional<signin::SharedRecord> stored() {
        auto loaded = signin::load_shared_record(entry());
        return loaded ? *loaded : std::nullopt;
    }
    // Serves one and the same page at whichever path is given. The page reports its own address on
    // loading, so `loads` shows where a window ended up.
    static void serve_panel(const std::string& path) {
        server_->script(ScriptedReply{.method = "GET",
                                      .path = path,
                                      .status = 200,
                                      .body = page_text("shell_signin_panel.html"),
                                      .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    }

    // Points the shell at the test's own directory, so that the marker and lock files the test
    // writes there are the ones the shell reads. Further variables are kept alongside.
    EnvChanges env(EnvChanges more = {}) const {
        more.emplace_back("ORMEL_SIGNIN_DIR", dir_.string());
        return more;
    }

    // Another program signs out everywhere: a newer stamp in the marker.
    void sign_out_elsewhere() const {
        // Truncating rewrites the marker in place instead of replacing the file, which keeps an
        // `OpenGuard` mark on it valid. Stamps are in milliseconds, and the tests let time pass
        // between two calls so that the second is higher.
        std::ofstream(dir_ / "signed-out-at", std::ios::trunc)
            << std::to_string(signin::now_ms()) << "\n";
    }

    // The loads of the sign-in panel page so far.
    static std::vector<json> loads() {
        std::vector<json> seen;
        // The zero wait takes the reports that are already in; waiting is left to `loads_reach`.
        for (const auto& text : server_->wait_reports("signin-load", 0ms)) {
            seen.push_back(json::parse(text));
        }
        return seen;
    }
    // Proves "at least" only. Where a test means "exactly", it pauses afterwards and compares the
    // count, so that a surplus load has time to show up.
    static bool loads_reach(std::size_t count) {
        return eventually([count] { return loads().size() >= count; }, 30s);
    }

    // The requests of one method to one path, in order.
    static std::vector<json> requests_to(const std::string& method, const std::string& path) {
        // The path is matched without its query: the focus test starts at an address with
        // `?mode=focus` and finds that request under the bare path.
        std::vector<json> found;
        for (const auto& request : server_->requests()) {
            if (request["method"] == method && request["path"] == path) {
                found.push_back(request);
            }
        }
        return found;
    }
    static bool carries_cookie(const json& request) {
        return std::ranges::any_of(request["headers"], [](const json& pair) {
            return pair[0].get<std::string>() == "Cookie";
        });
    }

    // Looks at the log as it stands at the call, so it belongs at the end of a test, after all the
    // steps that might log something.
    static void expect_no_secret(const ShellRun& run) {
        const std::string log = run.log();
        for (const std::string& secret : {access_token, ticket_text, user_id, refresh_text,
                                          renewed_refresh_text, renewed_access_text}) {
            EXPECT_EQ(log.find(secret), std::string::npos) << "the shell logged a secret:\n" << log;
        }
    }

    fs::path dir_;
};

TEST_F(ShellSignin, AStoredSigninOpensThePanelThroughTheHandOffAddress) {
    const auto record = signin::SharedRecord::create(user_id, refresh_text);
    // The record is stored before the shell starts, because the hand-off under test is chosen at
    // the start.
    ASSERT_TRUE(signin::vault_write(entry(), record->to_json()));
    server_->script(
        {"POST", "/api/auth/refresh", 200,
         json{{"token", renewed_access_text}, {"refreshToken", renewed_refresh_text}}.dump()});
    server_->script({"POST", "/api/sso/ticket", 200, json{{"ticket", ticket_text}}.dump()});
    // The hand-off address answers with the panel page itself and not with a redirect, so the
    // address the page reports is still the one carrying the ticket and can be checked.
    serve_panel("/api/sso/session");

    auto run = ShellRun::start({}, env());
    ASSERT_TRUE(run);
    ASSERT_TRUE(loads_reach(1)) << run->log();
    const auto first = loads().front();
    EXPECT_EQ(first["href"],
              "https://localhost/api/sso/session?ticket=" + signin::percent_encode(ticket_text) +
                  "&next=%2Fapp%2Fsolvane%3Fstandalone%3D1%26sv%3D1.0.0.2");
    EXPECT_EQ(first["panel"], panel_url) << "the page globals keep the start address";
    EXPECT_EQ(count_of(run->log(), "[ormel-signin] start: shared session \u2192 ticket hand-off\n"),
              1u)
        << run->log();
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->refresh_token(), renewed_refresh_text);
    expect_no_secret(*run);
}

TEST_F(ShellSignin, ASignOutElsewhereClearsTheMainWindowAndReturnsToTheStartAddressOnce) {
    // Started on another home-host address: the watcher returns there, not to the panel.
    const std::string start = "https://localhost:8443/pages/shell_signin_panel.html";
    auto run = ShellRun::start({start}, env());
    ASSERT_TRUE(run);
    ASSERT_TRUE(loads_reach(1)) << run->log();
    EXPECT_EQ(loads()[0]["cookie"], "");
    EXPECT_NE(run->log().find("[ormel-signin] start: own sign-in (no-record)\n"), std::string::npos)
        << run->log();

    // A page load with the cookie in place, so that its clearing can be seen.
    std::this_thread::sleep_for(2s);
    sign_out_elsewhere();
    ASSERT_TRUE(loads_reach(2)) << run->log();
    const auto reload = loads()[1];
    EXPECT_EQ(reload["href"], start);
    EXPECT_EQ(reload["cookie"], "") << "the browsing data were cleared before the reload";
    const auto gets = requests_to("GET", "/pages/shell_signin_panel.html");
    // Stops the test unless there is a second request, so that `gets.back()` is the reload and not
    // the first load, which had no cookie to carry.
    ASSERT_GE(gets.size(), 2u);
    EXPECT_FALSE(carries_cookie(gets.back())) << "the reload carried the old cookie";

    // Acted on once: no further reload, one log line.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(loads().size(), 2u);
    EXPECT_EQ(count_of(run->log(), watch_line), 1u) << run->log();

    // A lower stamp, a negative one and a deleted marker are no news; the next sign-out is.
    for (const char* stale : {"5\n", "-7\n"}) {
        std::ofstream(dir_ / "signed-out-at", std::ios::trunc) << stale;
        std::this_thread::sleep_for(2s);
    }
    fs::remove(dir_ / "signed-out-at");
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(loads().size(), 2u);
    // The marker is created afresh after its removal, with a stamp above the one acted on, so
    // exactly one more reload and one more log line are due.
    sign_out_elsewhere();
    ASSERT_TRUE(loads_reach(3)) << run->log();
    EXPECT_EQ(loads()[2]["cookie"], "");
    EXPECT_EQ(count_of(run->log(), watch_line), 2u) << run->log();
    expect_no_secret(*run);
}

TEST_F(ShellSignin, ThePanelMintsSharesQueriesAndForgetsHere) {
    server_->script({"POST", "/api/sso/ticket", 200, json{{"ticket", ticket_text}}.dump()});
    server_->script({"POST", "/api/sso/client-session", 200,
                     json{{"user", {{"id", user_id}}},
                          {"token", "session-access"},
                          {"refreshToken", refresh_text}}
                         .dump()});
    server_->script({"POST", "/api/auth/logout", 200, "{}"});
    // The access token and the ticket reach the page in its own address, so `expect_no_secret`
    // also covers a shell that logs the address it starts at.
    const std::string start =
        "https://localhost/pages/shell_signin_commands.html?access=" + access_token +
        "&ticket=" + ticket_text;
    auto run = ShellRun::start({start}, env());
    ASSERT_TRUE(run);

    auto results = report("signin-commands", *run);
    ASSERT_TRUE(results);
    // Replies are reported as `ok` with the command's value or `err` with a reason. The state
    // command's value is itself an object, hence the nesting.
    EXPECT_EQ((*results)["state_before"], json({{"ok", {{"signed_in", false}}}}));
    EXPECT_EQ((*results)["mint_blank"], json({{"err", "bad-token"}}));
    // Only the word "access" is looked for, so the rest of the message may change without breaking
    // the test.
    EXPECT_NE((*results)["mint_without_access"]["err"].get<std::string>().find("access"),
              std::string::npos)
        << *results;
    EXPECT_EQ((*results)["mint"], json({{"ok", true}}));
    EXPECT_EQ((*results)["state_after_mint"], json({{"ok", {{"signed_in", true}}}}));
    EXPECT_EQ((*results)["share"], json({{"ok", true}}));
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->user_id(), user_id);

    auto private_window = report("signin-private", *run);
    ASSERT_TRUE(private_window);
    for (const char* command : {"mint", "share", "state", "forget_here"}) {
        EXPECT_EQ((*private_window)[command], json({{"err", "no"}})) << command;
    }

    // Forget here: the record goes, and the window shows the panel address with no cookie.
    server_->script({"GET", "/go/signin-commands", 200, "go"});
    auto forgot = report("signin-forget-here", *run);
    ASSERT_TRUE(forgot);
    EXPECT_EQ(*forgot, json({{"ok", true}}));
    // The start page here is the commands page, and only the panel page is counted by `loads`, so
    // the first load is the one that forgetting leads to.
    ASSERT_TRUE(loads_reach(1)) << run->log();
    EXPECT_EQ(loads()[0]["href"], panel_url);
    EXPECT_EQ(loads()[0]["cookie"], "");
    EXPECT_FALSE(stored());
    EXPECT_EQ(requests_to("POST", "/api/auth/logout").size(), 1u);

    // Its own sign-out is not news to its watcher.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(loads().size(), 1u);
    const std::string log = run->log();
    EXPECT_EQ(count_of(log, watch_line), 0u) << log;
    const auto removed = log.find("[ormel-signin] forget: record removed\n");
    const auto clears = log.find("[ormel-signin] forget: this app clears its cookies now\n");
    // `npos` is the largest possible position, so a missing "clears" line would pass the order
    // check below on its own. These two checks rule that out.
    EXPECT_NE(removed, std::string::npos) << log;
    EXPECT_NE(clears, std::string::npos) << log;
    EXPECT_LT(removed, clears);
    EXPECT_EQ(count_of(log, "[ormel-signin] mint: shared record written\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "[ormel-signin] mint: bad-token\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "[ormel-signin] adopt: shared record written\n"), 1u) << log;
    expect_no_secret(*run);
}

TEST_F(ShellSignin, SwitchedOffTheCommandsAnswerFalseAndNoWatcherRuns) {
    const std::string start = "https://localhost/pages/shell_signin_commands.html?mode=off";
    auto run = ShellRun::start({start}, env({{"ORMEL_SHARED_SIGNIN", "0"}}));
    ASSERT_TRUE(run);
    auto results = report("signin-commands", *run);
    ASSERT_TRUE(results);
    // With sharing on, the same blank token is refused as `bad-token`; switched off, the answer is
    // a plain false.
    EXPECT_EQ((*results)["mint_blank"], json({{"ok", false}}));
    EXPECT_EQ((*results)["share_blank"], json({{"ok", false}}));
    EXPECT_EQ((*results)["state"], json({{"ok", {{"signed_in", false}}}}));
    EXPECT_EQ((*results)["forget"], json({{"ok", false}}));

    // Forget here still clears and shows the panel address.
    server_->script({"GET", "/go/signin-commands", 200, "go"});
    auto forgot = report("signin-forget-here", *run);
    ASSERT_TRUE(forgot);
    EXPECT_EQ(*forgot, json({{"ok", false}}));
    ASSERT_TRUE(loads_reach(1)) << run->log();
    EXPECT_EQ(loads()[0]["href"], panel_url);
    EXPECT_EQ(loads()[0]["cookie"], "");

    // A sign-out elsewhere changes nothing here.
    sign_out_elsewhere();
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(loads().size(), 1u);
    // Comparing all the sign-in lines, not counting one of them, makes any further line fail the
    // test, whether from a command or from a watcher reacting to the stamp just written.
    EXPECT_EQ(signin_lines(run->log()),
              "[ormel-signin] start: off\n"
              "[ormel-signin] forget: this app clears its cookies now\n");
    EXPECT_TRUE(requests_to("POST", "/api/auth/logout").empty());
}

TEST_F(ShellSignin, ForgetHereWithTheLockHeldElsewhereIsBusyAndKeepsThePage) {
    const auto record = signin::SharedRecord::create(user_id, refresh_text);
    ASSERT_TRUE(signin::vault_write(entry(), record->to_json()));
    // Another program holds the device lock all along.
    std::ofstream(dir_ / "device.lock") << "999999\n";
    auto run =
        ShellRun::start({"https://localhost/pages/shell_signin_commands.html?mode=forget"}, env());
    ASSERT_TRUE(run);
    auto failed = report("signin-forget-failed", *run);
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["reply"], json({{"err", "busy"}}));
    EXPECT_EQ((*failed)["cookie"], "signin=kept") << "the browsing data were cleared";

    // The window is not sent to the panel address, and the record and the lock stay.
    std::this_thread::sleep_for(3s);
    // An empty list proves something only after the pause, which gives a wrongly started
    // navigation time to load the panel.
    EXPECT_TRUE(loads().empty());
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->refresh_token(), refresh_text);
    std::ifstream lock(dir_ / "device.lock");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lock), {}), "999999\n");
    // A forget that could not take the lock must not announce a sign-out to other programs through
    // the marker, nor sign out at the server.
    EXPECT_FALSE(fs::exists(dir_ / "signed-out-at"));
    EXPECT_TRUE(requests_to("POST", "/api/auth/logout").empty());
    const std::string log = run->log();
    EXPECT_EQ(count_of(log, "[ormel-signin] forget: busy\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "[ormel-signin] forget: this app clears its cookies now\n"), 0u) << log;
}

TEST_F(ShellSignin, TheWatcherEndsWhenTheMainWindowCloses) {
    auto run = ShellRun::start(
        {"https://localhost/pages/shell_signin_commands.html?mode=close-main"}, env());
    ASSERT_TRUE(run);
    // Counts by process id, so windows of other programs on the display do not matter.
    const auto windows_of_run = [&] {
        std::size_t count = 0;
        for (const auto& window : client_windows()) {
            count += window.pid == run->pid() ? 1u : 0u;
        }
        return count;
    };
    ASSERT_TRUE(report("signin-close-main", *run));
    // Both windows must be seen before the close is allowed. Otherwise a count of one could mean
    // that the second window had not opened yet, not that the main one had closed.
    ASSERT_TRUE(eventually([&] { return windows_of_run() == 2; })) << run->log();
    server_->script({"GET", "/go/signin-close-main", 200, "go"});
    ASSERT_TRUE(eventually([&] { return windows_of_run() == 1; })) << run->log();

    // The watcher's next check finds the main window gone and ends. A sign-out elsewhere
    // after that is seen by nothing: a running watcher would log it before anything else.
    std::this_thread::sleep_for(3s);
    sign_out_elsewhere();
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(count_of(run->log(), watch_line), 0u) << run->log();
    // Asks without waiting whether the program has ended; false means it still runs, so the
    // missing log line is not merely due to an ended program.
    EXPECT_FALSE(run->wait_for_exit(0)) << "the panel window keeps the program running";
    EXPECT_EQ(windows_of_run(), 1u);
}

// A point of the window's client area that no other window of the run covers: a corner, a
// little inside.
std::optional<std::pair<int, int>> uncovered_point(const ShellRun& run, const std::string& id) {
    const auto rect = client_rect(id);
    if (!rect) {
        return std::nullopt;
    }
    std::vector<ScreenRect> others;
    for (const auto& window : client_windows()) {
        if (window.pid == run.pid() && window.id != id) {
            if (auto other = client_rect(window.id)) {
                others.push_back(*other);
            }
        }
    }
    constexpr int inset = 20;
    // For a window at (0, 0) of 1280 by 800 the candidates are (20, 20), (1260, 20), (20, 780) and
    // (1260, 780), tried in that order. A panel over the left half covers the first, so (1260, 20)
    // is returned.
    for (const auto& [x, y] :
         {std::pair{rect->x + inset, rect->y + inset},
          std::pair{rect->x + rect->width - inset, rect->y + inset},
          std::pair{rect->x + inset, rect->y + rect->height - inset},
          std::pair{rect->x + rect->width - inset, rect->y + rect->height - inset}}) {
        const bool covered = std::ranges::any_of(others, [&](const ScreenRect& other) {
            // The right and lower edges are outside: a window at x 100 with width 50 covers 100 to
            // 149.
            return x >= other.x && x < other.x + other.width && y >= other.y &&
                   y < other.y + other.height;
        });
        if (!covered) {
            return std::pair{x, y};
        }
    }
    return std::nullopt;
}

TEST_F(ShellSignin, TheMainWindowGainingFocusActsOnANewStampAtOnce) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "holding the watcher at the marker needs root";
    }
    // The guard can only mark a file that exists, so the marker is there from the start. Its old
    // stamp is no news, as the single request for the start page below confirms.
    std::ofstream(dir_ / "signed-out-at") << "1\n";
    const std::string start = "https://localhost/pages/shell_signin_commands.html?mode=focus";
    auto run = ShellRun::start({start}, env());
    ASSERT_TRUE(run);
    const auto main_window = wait_for_window_of(
        run->pid(), {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    ASSERT_TRUE(main_window) << run->log();
    ASSERT_TRUE(report("signin-focus-elsewhere", *run));
    // The main window can only gain the focus after another has it. An empty answer means that no
    // window is active, which is not enough.
    ASSERT_TRUE(eventually([&] {
        const auto active = active_window();
        return !active.empty() && active != main_window->id;
    })) << "the panel window did not take the focus";
    // Requests are counted here because the start page is not the panel page, so its reload would
    // not appear in `loads`.
    const auto start_page_gets = [] {
        return requests_to("GET", "/pages/shell_signin_commands.html").size();
    };
    ASSERT_EQ(start_page_gets(), 1u);

    // The watcher is held at its next reading of the marker, so only the focus handler can
    // see the new stamp.
    OpenGuard guard(run->pid(), dir_ / "signed-out-at");
    ASSERT_TRUE(guard.active()) << "fanotify is not available";
    // The new stamp may be written only once the watcher is held; before that it could read the
    // stamp itself, and the test would not show that the focus handler acted.
    ASSERT_TRUE(eventually([&] { return guard.holds_one(); }, 10s)) << "the watcher never read";
    // This opening of the marker also waits for a verdict, which the guard's thread gives at once
    // because the test is another process.
    sign_out_elsewhere();
    const auto point = uncovered_point(*run, main_window->id);
    ASSERT_TRUE(point) << "the panel window covers the main window";
    // The click brings the focus to the main window. The UI thread's reading of the marker is let
    // through by the guard, so the handler sees the new stamp while the watcher is still blocked.
    ASSERT_TRUE(click_at(point->first, point->second));
    ASSERT_TRUE(eventually([&] { return active_window() == main_window->id; }));
    EXPECT_TRUE(eventually([&] { return start_page_gets() == 2; })) << run->log();
    EXPECT_EQ(count_of(run->log(), watch_line), 1u) << run->log();

    // Let go, the watcher finds the stamp already acted on.
    guard.release();
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(count_of(run->log(), watch_line), 1u) << run->log();
    EXPECT_EQ(start_page_gets(), 2u);
}

}  // namespace
}  // namespace solvane::testing
