// The framework in a real webview: the test application (framework_test_app) opens a page of
// the fake platform server or an embedded page, the page does its calls and reports what it
// saw to the server. Needs an X display with a window manager (tools/test-session.sh).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fake_server.hpp"
#include "framework/acl.hpp"
#include "framework/command.hpp"

namespace {

using json = nlohmann::json;
using solvane::testing::FakeServer;
using namespace std::chrono_literals;

// A loopback port that nothing listens on (a low port like 1 would be blocked by the webview
// itself, without a failed load).
std::uint16_t unused_port() {
    // Binding to port 0 lets the system pick a free port, and getsockname tells which one it was.
    // The socket never listens and is closed before the port is returned, so a connection to it is
    // refused. A result of 0 means that a step failed.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// Waits for the child to end by itself; kills it when it does not. Gives its exit status, or
// -1 when it had to be killed.
int wait_for_exit(pid_t pid, std::chrono::milliseconds patience) {
    // With a patience of zero the loop is not entered and the child is killed at once. run_app
    // uses this for pages that cannot end the application.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A child that died from a signal has no exit status and also gives -1, like one that
            // had to be killed.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    // This wait blocks until the killed child has been collected, so no zombie process is left
    // behind.
    waitpid(pid, &status, 0);
    return -1;
}

// The tests share one fake server, while each run starts a new process of the test application. A
// test names a page and the reports it expects; run_app starts the application, collects the
// reports from the server and then the exit status. The checks are made afterwards on that Run, so
// the process has already ended when they start.
class FrameworkWebview : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // When the server does not start, `server_` stays empty and SetUp skips each test instead
        // of failing it.
        if (auto server = FakeServer::start()) {
            server_.emplace(std::move(*server));
        }
    }
    // Destroys the server at the end of the suite rather than during the destruction of static
    // objects.
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        // Comes before any use of the server. GTEST_SKIP returns from SetUp, so the lines below it
        // are not reached.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display: run under tools/test-session.sh";
        }
        if (!server_) {
            GTEST_SKIP() << "the fake platform server needs the test certificate build";
        }
        // Clears the shared server, so that reports of an earlier test cannot satisfy the waits of
        // this one.
        server_->reset();
    }

    struct Run {
        std::vector<json> reports;  // one per name asked for, null when it never came
        // Stays -1 when the application could not be started, the same value as for a killed one.
        int exit_status = -1;
    };

    // Runs the test application on `address` until the named reports have come and the
    // application has ended (or has been ended, when `exits_by_itself` is false). `environment`
    // holds NAME=value entries that replace or add to the test's own.
    static Run run_app(const std::string& address, const std::vector<std::string>& names,
                       bool exits_by_itself = true, std::vector<std::string> options = {},
                       std::vector<std::string> environment = {}) {
        // `args` owns the text that the pointers in `argv` refer to. It must not change once they
        // have been taken.
        std::vector<std::string> args = {FRAMEWORK_TEST_APP, address};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        // posix_spawn finds the end of the arguments, and of the environment below, by a null
        // pointer.
        argv.push_back(nullptr);
        const auto replaced = [&environment](std::string_view entry) {
            return std::ranges::any_of(environment, [entry](const std::string& own) {
                // The name is compared with its "=", so "XDG_CONFIG_HOME=/tmp/x" replaces that
                // variable but not one called XDG_CONFIG_HOME_OLD. Each entry must contain "=":
                // without it the name is empty and every inherited variable would match.
                const std::string_view name = std::string_view(own).substr(0, own.find('=') + 1);
                return entry.starts_with(name);
            });
        };
        std::vector<char*> envp;
        // What is not replaced is inherited, including DISPLAY, which the application needs to
        // open its window.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!replaced(*entry)) {
                envp.push_back(*entry);
            }
        }
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        Run run;
        // The path is used as given, without a search in PATH. The failure is recorded and an
        // empty Run returned; the tests read its first reports with at(), which throws on the
        // empty list.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            ADD_FAILURE() << "cannot start " << args[0];
            return run;
        }
        for (const std::string& name : names) {
            // The waits run one after another, each for up to 45 seconds. A missing report becomes
            // null, so the positions still match `names`. When a name was reported more than once,
            // the first report counts.
            auto reports = server_->wait_reports(name, 45s);
            run.reports.push_back(reports.empty() ? json(nullptr) : json::parse(reports.front()));
        }
        // By now the reports have come or their time is up. An application that should end by
        // itself gets 20 more seconds, any other is killed straight away.
        run.exit_status = wait_for_exit(pid, exits_by_itself ? 20s : 0ms);
        return run;
    }

    static std::string page(const std::string& name) {
        return server_->base_url() + "/pages/" + name;
    }

    // Static because the suite's set-up runs before any test object exists, and optional because
    // the server may fail to start.
    static inline std::optional<FakeServer> server_;
};

// One page makes many calls and sends all results in a single report. The fields hold what a call
// gave: "ok" with its result or "err" with the rejection.
TEST_F(FrameworkWebview, CommandsRoundTripFromAnHttpsPage) {
    const Run run = run_app(page("framework_roundtrip.html"), {"roundtrip"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    const json& r = run.reports[0];

    // In these comparisons a braced list of plain strings becomes a JSON array, while a list of
    // pairs that each start with a string becomes an object.
    EXPECT_EQ(r["order"], json({"init-1", "init-2", "page"})) << "init scripts run first, in order";
    EXPECT_EQ(r["apiAtInit"], "object") << "the page API is there before the init scripts";

    // U+2028 may stand unescaped in JSON, but older JavaScript took it as a line end inside a
    // string literal. It has to survive the way to the application and back, as does the non-ASCII
    // letter.
    EXPECT_EQ(r["echo"]["ok"], json({{"a", 1}, {"s", "ü\u2028x"}, {"nested", {{"x", {1, 2}}}}}));
    // A call without arguments reaches the handler as an empty object, not as null.
    EXPECT_EQ(r["echoNoArgs"]["ok"], json::object());
    EXPECT_EQ(r["fail"]["err"], "deliberate failure") << "the rejection is the error text itself";
    // Three ways to fail: test_missing is granted but no handler takes it, test_not_granted is in
    // no catalog entry of the application, and set_title exists in the framework but lies outside
    // the default permissions.
    EXPECT_EQ(r["missing"]["err"], framework::not_found_error("test_missing"));
    EXPECT_EQ(r["notGranted"]["err"], framework::not_allowed_error("test_not_granted"));
    EXPECT_EQ(r["outsideDefault"]["err"], framework::not_allowed_error("plugin:window|set_title"));
    EXPECT_EQ(r["task"]["ok"], json({{"from_ui_thread", false}}));

    EXPECT_EQ(r["raw"]["ok"]["raw"], true);
    EXPECT_EQ(r["raw"]["ok"]["size"], 5);
    // The sizes must follow the order in which the page sends them, as the loop compares by index.
    // They lie just below, at and just above 4096 and 69632 (17 times 4096); the last one is
    // 3145728 bytes.
    const std::array<std::size_t, 10> raw_sizes{0,     1,     4095,  4096,   4097,
                                                69631, 69632, 69633, 200000, 3 << 20};
    ASSERT_EQ(r["rawSizes"].size(), raw_sizes.size());
    for (std::size_t i = 0; i < raw_sizes.size(); ++i) {
        const json& sent = r["rawSizes"][i];
        EXPECT_EQ(sent["ok"]["size"], raw_sizes[i]) << sent;
        // The size alone would not show blocks that arrived in the wrong order. The handler
        // compares each byte with the pattern for its position.
        EXPECT_EQ(sent["ok"]["misplaced"], 0) << "a body of " << raw_sizes[i] << " bytes";
    }
    EXPECT_EQ(r["raw"]["ok"]["argument_error"],
              framework::argument_error("test_raw", "anything",
                                        "expected a JSON object of arguments, got raw bytes"));

    EXPECT_EQ(r["args"]["ok"], json({{"s", {{"value", "x"}}},
                                     {"n", {{"value", 1.5}}},
                                     {"w", {{"value", 42}}},
                                     {"r", {{"value", "y"}}}}));
    // One call carries all the bad arguments: test_args collects an outcome for each instead of
    // stopping at the first error.
    const json& bad = r["badArgs"]["ok"];
    EXPECT_EQ(bad["s"]["error"], framework::argument_error("test_args", "s", "expected a string"));
    EXPECT_EQ(bad["n"]["error"], framework::argument_error("test_args", "n", "expected a number"));
    EXPECT_EQ(
        bad["w"]["error"],
        framework::argument_error("test_args", "w", "expected a whole number from 0 to 2^64 - 1"));
    EXPECT_EQ(bad["r"]["error"],
              framework::argument_error("test_args", "r", "a string is required"));

    EXPECT_EQ(r["appName"]["ok"], "framework-test");
    EXPECT_EQ(r["appVersion"]["ok"], "0.3.1");
    EXPECT_EQ(r["identifier"]["ok"], "org.example.frameworktest");
    EXPECT_EQ(r["join"]["ok"], "/a/c");
    EXPECT_EQ(r["menu"]["err"], "command `plugin:menu|new` is not available on this platform");
    // A second decoding would turn %41 into "A" and the name in the message into test_echoA.
    EXPECT_EQ(r["percentName"]["err"], framework::not_allowed_error("test_echo%41"))
        << "the command name is percent-decoded once";
    EXPECT_TRUE(r["circular"].contains("err")) << "invoke rejects, never throws: " << r["circular"];

    EXPECT_EQ(r["get"]["status"], 405) << r["get"].dump();
    // A sandboxed document has an opaque origin, so there is nothing to check against the grant
    // and the call is refused.
    EXPECT_EQ(r["sandboxed"]["status"], 403) << r["sandboxed"].dump();
    EXPECT_EQ(r["sandboxed"]["text"], "a command call must come from a page with an origin");
    // The application itself uses 1, 2 and 3 for its own failures, so 5 can only be the code the
    // page passed to test_exit.
    EXPECT_EQ(run.exit_status, 5) << "run() gives the code the application exits with";

    // Cookies persist in the application's folder under the user's data folder.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data_home, nullptr);
    const std::filesystem::path cookies =
        std::filesystem::path(data_home) / "org.example.frameworktest" / "cookies.sqlite";
    // The folder carries the identifier from test_context. The file is looked for after the
    // process has ended.
    EXPECT_TRUE(std::filesystem::exists(cookies)) << cookies;
}

// The held reply must be scripted before the application starts, because the page asks for it
// during the run. While that navigation waits, the page makes a single call, three calls together
// and finally the exit call.
TEST_F(FrameworkWebview, CallsMadeWhileANavigationIsHeldBackAreAnswered) {
    // The next page's reply is held back, so the calling document stays the one shown.
    server_->script({"GET",
                     "/pages/held_next.html",
                     200,
                     "<!doctype html><title>next</title>",
                     {{"Content-Type", "text/html; charset=utf-8"}},
                     8000});
    const Run run = run_app(page("framework_held_navigation.html"), {"held"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    const json& r = run.reports[0];
    EXPECT_EQ(r["echo"]["ok"], json({{"during", "navigation"}})) << r["echo"];
    // Compares the order as well: each of the three calls has to get its own answer, not that of a
    // neighbour.
    EXPECT_EQ(r["together"], json::parse(R"([{"ok":{"n":1}},{"ok":{"n":2}},{"ok":{"n":3}}])"));
    EXPECT_EQ(r["stillHere"], "framework held navigation");
    EXPECT_EQ(run.exit_status, 7) << "the exit call made during the navigation reached the app";
}

// test_late keeps the call of the child window, waits until that window has closed and only then
// resolves it. The second report comes from the main window and shows that the application still
// answers after that.
TEST_F(FrameworkWebview, AReplyAfterItsWindowHasClosedIsHarmless) {
    const Run run = run_app(page("framework_late_host.html"), {"late_child", "late"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the child window's page never ran";
    ASSERT_FALSE(run.reports.at(1).is_null()) << "the application did not survive the late reply";
    const json& r = run.reports[1];
    EXPECT_EQ(r["open"]["ok"], nullptr) << r["open"];
    EXPECT_EQ(r["windows"], json({"main"})) << "the child window has closed";
    // An ordinary echo after the late reply proves that the command path still works.
    EXPECT_EQ(r["after"]["ok"], json({{"still", "here"}}));
    EXPECT_EQ(run.exit_status, 0);
}

// test_open_child can create a window that stays hidden, and test_close_child closes it by its
// label. The window lists before and after show whether it really went, since the reply to the
// close does not prove it.
TEST_F(FrameworkWebview, AWindowThatWasNeverShownCanBeClosed) {
    const Run run = run_app(page("framework_hidden_close.html"), {"hidden_close"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    const json& r = run.reports[0];
    EXPECT_EQ(r["open"]["ok"], nullptr) << r["open"];
    EXPECT_EQ(r["before"], json({"child", "main"}));
    EXPECT_EQ(r["close"]["ok"], nullptr) << r["close"];
    EXPECT_EQ(r["after"], json({"main"})) << "the close reported success, so the window must go";
    EXPECT_EQ(run.exit_status, 0);
}

// The foreign page is not covered by the grant and so cannot call test_exit. The run is therefore
// ended by the test, and its exit status is not checked.
TEST_F(FrameworkWebview, EventsReachOnlyDocumentsOfTheListenersOrigin) {
    // The granted page listens and leaves; a page of another origin then holds the window when
    // the event is emitted, and must not receive it.
    const Run run = run_app(page("framework_leak_host.html"), {"leak_host", "leak"},
                            /*exits_by_itself=*/false);
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the granted page never reported";
    ASSERT_FALSE(run.reports.at(1).is_null()) << "the foreign page never reported";
    const json& r = run.reports[1];
    // The same server and port under another host name make another origin, so no second server is
    // needed.
    EXPECT_EQ(r["origin"], "https://127.0.0.1:" + std::to_string(server_->port()));
    EXPECT_EQ(r["got"], json::array()) << "a foreign document received the event";
}

// run_app returns after its process has ended, so the second run can know the cookie only from
// what the first one stored on disk.
TEST_F(FrameworkWebview, CookiesOutliveTheProcessAndExitWorksFromAnyThread) {
    const Run first = run_app(page("framework_cookie.html?step=set"), {"cookie_set"});
    ASSERT_FALSE(first.reports.at(0).is_null()) << "the first run never reported";
    EXPECT_NE(first.reports[0]["cookie"].get<std::string>().find("framework_lasting=1"),
              std::string::npos);
    // An ASSERT, because the second run says nothing about lasting cookies if the first did not
    // end properly.
    ASSERT_EQ(first.exit_status, 0);
    const Run second = run_app(page("framework_cookie.html?step=get"), {"cookie_get"});
    ASSERT_FALSE(second.reports.at(0).is_null()) << "the second run never reported";
    EXPECT_NE(second.reports[0]["cookie"].get<std::string>().find("framework_lasting=1"),
              std::string::npos)
        << "a lasting cookie of one run is there in the next";
    // A plain end would give 0, so 7 shows that the code passed to the exit call arrived.
    EXPECT_EQ(second.exit_status, 7) << "the exit asked for on another thread gives its code";
}

TEST_F(FrameworkWebview, AForeignFrameIsRefusedByItsOwnOrigin) {
    const Run run = run_app(page("framework_frame_host.html"), {"frame_host", "frame"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the host page never reported";
    ASSERT_FALSE(run.reports.at(1).is_null()) << "the frame never reported";
    EXPECT_EQ(run.reports[0]["ok"], json({{"from", "host"}}));
    const json& frame = run.reports[1];
    // The page API is present in the frame too. What stops the call is the access check, not a
    // missing function.
    EXPECT_EQ(frame["hasApi"], true);
    EXPECT_EQ(frame["origin"], "https://127.0.0.1:" + std::to_string(server_->port()));
    EXPECT_EQ(frame["result"]["err"], framework::not_allowed_error("test_echo"));
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(FrameworkWebview, NativeAndPageEventsReachPageListeners) {
    const Run run = run_app(page("framework_events.html"), {"events"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    const json& r = run.reports[0];
    EXPECT_EQ(r["native"]["event"], "test://ping");
    // The text outside ASCII checks the encoding on the way from the page to the application and
    // back in an event.
    EXPECT_EQ(r["native"]["payload"], json({{"n", 7}, {"text", "سلام"}}));
    EXPECT_EQ(r["fromPage"], json({{"from", "page"}}));
    EXPECT_EQ(r["unlisten"]["ok"], nullptr);
    // Looks only for the name of the argument at fault, not for the whole message.
    EXPECT_NE(r["badName"]["err"].get<std::string>().find("`event`"), std::string::npos);
    // Status 0 is also what a plain test_exit gives; here it comes from closing the window through
    // test_close.
    EXPECT_EQ(run.exit_status, 0) << "closing the last window ends the application";
}

// Much of this report is gathered by commands of the test application: test_xprop for the window
// manager's view, test_ui_handoff for the threads, test_window_events and test_clear_data. The
// address is kept in a variable because the worker's URL query must return exactly that.
TEST_F(FrameworkWebview, WindowStartsMaximizedAndOtherThreadsReachTheUiThread) {
    const std::string address = page("framework_window.html");
    const Run run = run_app(address, {"window"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    const json& r = run.reports[0];
    EXPECT_EQ(r["maximized"], true);
    EXPECT_EQ(r["title"], "framework test window");
    EXPECT_EQ(r["visible"], true);
    EXPECT_EQ(r["windows"], json({"main"}));
    const std::string xprop = r["xprop"].get<std::string>();
    // Asks the window manager as well as the page, so a window that merely believes it is
    // maximized does not pass.
    EXPECT_NE(xprop.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << xprop;
    EXPECT_NE(xprop.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << xprop;
    EXPECT_NE(xprop.find("16 x 16"), std::string::npos) << "the context's default icon";
    // Maximized on a 1920 by 1080 screen: wider than the 1280 it is restored to.
    EXPECT_GT(r["innerSize"]["width"].get<int>(), 1280);

    const json& handoff = r["handoff"];
    EXPECT_EQ(handoff["worker_on_ui_thread"], false);
    EXPECT_EQ(handoff["url"], address) << "a query from another thread waits for the UI thread";
    EXPECT_EQ(handoff["handed_over"], true);
    EXPECT_EQ(handoff["ran_on_ui_thread"], true);
    EXPECT_EQ(handoff["op_handed_over"], true);

    // The events come from the list that the application fills from its window callback.
    EXPECT_NE(std::ranges::find(r["windowEvents"], "focused"), r["windowEvents"].end())
        << r["windowEvents"].dump();
    // The cookie must be there before the clear. Without this check, its absence afterwards would
    // prove nothing.
    EXPECT_NE(r["cookieBefore"].get<std::string>().find("framework_cleared=1"), std::string::npos);
    EXPECT_EQ(r["clear"], json({{"on_ui_thread", true}}))
        << "the clear calls back on the UI thread";
    EXPECT_EQ(r["cookieAfter"].get<std::string>().find("framework_cleared=1"), std::string::npos)
        << "the cookie is gone after the clear";
    EXPECT_EQ(run.exit_status, 0);
}

// GTK reads gtk-3.0/settings.ini below XDG_CONFIG_HOME. Each case writes its own file and starts a
// new process that is pointed to it, so the user's own settings are not touched.
TEST_F(FrameworkWebview, TheThemeFollowsTheToolkitSettings) {
    const struct {
        const char* name;
        const char* settings;  // lines of the toolkit's settings file
        const char* theme;
    } cases[] = {
        {"no settings", "", "light"},
        {"a dark theme by name", "gtk-theme-name=Adwaita-dark\n", "dark"},
        {"a light theme by name", "gtk-theme-name=HighContrast\n", "light"},
        {"the dark variant preferred", "gtk-application-prefer-dark-theme=true\n", "dark"},
    };
    const std::filesystem::path config =
        std::filesystem::path(::testing::TempDir()) / "framework_theme_config";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not for each case. Without this reset the "window"
        // report of the case before would be taken for the new one.
        server_->reset();
        // Also removes what an aborted earlier run may have left, so the file written below is the
        // only setting in the folder.
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config / "gtk-3.0");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the application starts.
        std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\n" << c.settings;
        // Replaces an inherited XDG_CONFIG_HOME or adds it when there is none.
        const Run run = run_app(page("framework_window.html"), {"window"}, true, {},
                                {"XDG_CONFIG_HOME=" + config.string()});
        ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
        EXPECT_EQ(run.reports[0]["theme"], c.theme);
        EXPECT_EQ(run.exit_status, 0);
    }
    std::filesystem::remove_all(config);
}

// Two more servers present certificates that must be refused, one not trusted and one made out to
// another host. The replacement page still reports to the shared server, whose certificate the
// application accepts.
TEST_F(FrameworkWebview, AFailedLoadCanBeReplacedByTheApplicationsOwnPage) {
    // Each failure reaches the application with the web error status it maps to.
    std::optional<FakeServer> untrusted = FakeServer::start_with_certificate(
        FRAMEWORK_CERTS_DIR "/untrusted-cert.pem", FRAMEWORK_CERTS_DIR "/untrusted-key.pem");
    std::optional<FakeServer> elsewhere = FakeServer::start_with_certificate(
        FRAMEWORK_CERTS_DIR "/elsewhere-cert.pem", FRAMEWORK_CERTS_DIR "/elsewhere-key.pem");
    ASSERT_TRUE(untrusted && elsewhere) << "the servers with untrusted certificates did not start";
    const std::uint16_t port = unused_port();
    // unused_port gives 0 when it found no port, and the first case would then not test a refused
    // connection.
    ASSERT_NE(port, 0);
    const struct {
        const char* name;
        std::string address;
        int status;
    } cases[] = {
        {"nothing listens on the port",
         "https://localhost:" + std::to_string(port) + "/framework_nowhere",
         framework::web_error::cannot_connect},
        {"the certificate is not trusted", untrusted->base_url() + "/pages/framework_window.html",
         framework::web_error::certificate_is_invalid},
        {"the certificate names another host",
         elsewhere->base_url() + "/pages/framework_window.html",
         framework::web_error::certificate_common_name_is_incorrect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->reset();
        // The address is the one that fails. The option names the shared server, where the
        // replacement page sends its "offline" report.
        const Run run = run_app(c.address, {"offline"}, /*exits_by_itself=*/true,
                                {"--offline-report", server_->base_url()});
        ASSERT_FALSE(run.reports.at(0).is_null()) << "the replacement page never reported";
        const json& r = run.reports[0];
        EXPECT_EQ(r["status"], c.status);
        EXPECT_EQ(r["cancelled"], false);
        EXPECT_EQ(r["uri"], c.address);
        // There is no "page" entry as in the other tests, because the replacement page does not
        // add one.
        EXPECT_EQ(r["order"], json({"init-1", "init-2"})) << "init scripts run in the replacement";
        EXPECT_EQ(r["hasApi"], "object");
        // The replacement page itself ends the run through test_exit, so 0 also shows that its
        // calls are admitted.
        EXPECT_EQ(run.exit_status, 0);
    }
    // The connection ends during the TLS handshake, before any HTTP request is sent.
    EXPECT_TRUE(untrusted->requests().empty()) << "nothing passed a failed handshake";
}

// Here the connection succeeds and the server answers with a page of its own, yet the load must
// count as failed. The first two cases map to the same error status, while 401 has its own.
TEST_F(FrameworkWebview, APageAnsweredWithAnHttpErrorIsAFailedLoad) {
    const struct {
        const char* name;
        std::optional<int> http_status;  // none: the server's own "not found"
        int status;
    } cases[] = {
        {"not found", std::nullopt, framework::web_error::error_http_invalid_server_response},
        {"service unavailable", 503, framework::web_error::error_http_invalid_server_response},
        {"needs authentication", 401,
         framework::web_error::valid_authentication_credentials_required},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->reset();
        // The query belongs to the address that the failure must report, while the scripted path
        // below is given without it.
        const std::string address = server_->base_url() + "/framework_error?x=1";
        // Without a status nothing is scripted, and the server answers a path it does not know.
        if (c.http_status) {
            server_->script({.method = "GET",
                             .path = "/framework_error",
                             .status = *c.http_status,
                             .body = "<!doctype html><p>the server's own error page</p>",
                             .headers = {{"Content-Type", "text/html"}}});
        }
        const Run run = run_app(address, {"offline"}, /*exits_by_itself=*/true,
                                {"--offline-report", server_->base_url()});
        ASSERT_FALSE(run.reports.at(0).is_null()) << "the replacement page never reported";
        const json& r = run.reports[0];
        EXPECT_EQ(r["status"], c.status);
        EXPECT_EQ(r["cancelled"], false);
        EXPECT_EQ(r["uri"], address);
        EXPECT_EQ(r["order"], json({"init-1", "init-2"})) << "init scripts run in the replacement";
        EXPECT_EQ(run.exit_status, 0);
        // A wait of 0 ms just takes what is there. The application has ended, so a second report
        // can no longer arrive.
        EXPECT_EQ(server_->wait_reports("offline", 0ms).size(), 1u)
            << "the replacement page itself does not count as failed";
    }
}

// The option is passed although no replacement is expected: without it no failure callback would
// be registered, and the check for an empty list would pass in any case.
TEST_F(FrameworkWebview, AFrameAnsweredWithAnHttpErrorLeavesThePage) {
    const Run run = run_app(page("framework_error_frame_host.html"), {"error_frame_host"},
                            /*exits_by_itself=*/true, {"--offline-report", server_->base_url()});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the page never reported";
    // The address of the page is unchanged, so the failure inside the frame did not replace the
    // document around it.
    EXPECT_EQ(run.reports[0]["href"], page("framework_error_frame_host.html"));
    EXPECT_TRUE(server_->wait_reports("offline", 0ms).empty()) << "no failure was reported";
    EXPECT_EQ(run.exit_status, 0);
}

// No report is expected, so run_app goes straight to waiting for the end. Status 1 is what main
// gives when run() returns an error.
TEST_F(FrameworkWebview, AFailedSetupEndsTheProcessWithItsMessage) {
    const Run run = run_app(page("framework_window.html"), {}, true, {"--fail-setup"});
    EXPECT_EQ(run.exit_status, 1);
    // A window would have requested its page, so an empty request list shows that none was opened.
    EXPECT_EQ(server_->requests().size(), 0u) << "no window may open after a failed setup";
}

// The address does not start with "http", so the application takes it as an embedded page. The
// query tells the page where to report, as its own origin is not the server.
TEST_F(FrameworkWebview, EmbeddedPageIsServedDecompressedAndCountsAsLocal) {
    const Run run = run_app("framework_local.html?report=" + server_->base_url(), {"local"});
    ASSERT_FALSE(run.reports.at(0).is_null()) << "the embedded page never reported";
    const json& r = run.reports[0];
    EXPECT_EQ(r["origin"], "app://localhost");
    EXPECT_EQ(r["order"], json({"init-1", "init-2", "page"}));
    // The remote pattern covers https addresses only, so for this origin the grant applies through
    // `allow_local`.
    EXPECT_EQ(r["echo"]["ok"], json({{"from", "local"}})) << "admitted through the local entry";
    EXPECT_EQ(r["identifier"]["ok"], "org.example.frameworktest");
    // A name that is not in the asset table gives a 404 instead of falling back to the page.
    EXPECT_EQ(r["missingAsset"], 404);
    EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
