// A small application built on the framework alone, for the webview tests. It opens one window
// labelled "main" on the address given as its first argument and answers a few test commands;
// the pages it shows report what they saw to the fake platform server.
//
//   framework_test_app URL [--offline-report BASE] [--fail-setup]
//
// --offline-report BASE replaces a failed load by a page that reports the failure to BASE.
// --fail-setup makes the setup step fail. The application ends by itself: when a page calls
// test_exit, when its window closes, or after a minute.
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "embedded/framework_local_page_br.hpp"
#include "framework/acl.hpp"
#include "framework/app.hpp"
#include "framework/command.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/page_api.hpp"

namespace {

using json = nlohmann::json;
using namespace std::string_view_literals;

// This list feeds both the catalog and the grant in test_context. "test_missing" is listed
// although handle has no branch for it: it has to pass the access check to reach the not-found
// error.
constexpr std::array test_commands{
    "test_echo"sv,  "test_fail"sv,          "test_task"sv,       "test_emit"sv,
    "test_raw"sv,   "test_ui_handoff"sv,    "test_exit"sv,       "test_missing"sv,
    "test_args"sv,  "test_window_events"sv, "test_clear_data"sv, "test_close"sv,
    "test_xprop"sv, "test_late"sv,          "test_open_child"sv, "test_close_child"sv,
};

// The window events the main window has seen, in order.
struct SeenEvents {
    // Declaring the move constructor below removes the implicit default one, so it is asked for
    // here.
    SeenEvents() = default;
    // A mutex cannot be moved, so the new object starts with a fresh one. The kinds are not
    // carried over either: move it only while it is still empty, as the setup step does.
    SeenEvents(SeenEvents&&) noexcept {}
    // Guards `kinds`, which the window event callback appends to and test_window_events reads.
    std::mutex mutex;
    std::vector<std::string> kinds;
};

std::string kind_name(framework::WindowEvent::Kind kind) {
    switch (kind) {
        case framework::WindowEvent::Kind::focused:
            return "focused";
        case framework::WindowEvent::Kind::unfocused:
            return "unfocused";
        case framework::WindowEvent::Kind::destroyed:
            return "destroyed";
    }
    // Reached by a value outside the kinds above. The switch has no default, so a compiler can
    // warn when a kind is added.
    return "?";
}

// A stand-in for an offline page: it reports the failure it was made for.
std::string failure_page(const std::string& report_base,
                         const framework::NavigationFailure& failure) {
    // JSON text is also a JavaScript expression, so the dumped values become literals in the
    // script. The page adds the init script order and the type of the page API, posts the result
    // as the "offline" report and calls test_exit once the post has gone through. If the post
    // fails, that call is not made and the timer in main ends the run.
    const json seen = {{"status", failure.web_error_status},
                       {"cancelled", failure.cancelled},
                       {"uri", failure.uri}};
    return "<!doctype html><html><body><script>"
           "const seen = " +
           seen.dump() +
           ";"
           "seen.order = window.__order; seen.hasApi = typeof window.__WEBAPP__;"
           "fetch(" +
           json(report_base + "/__report/offline").dump() +
           ", {method: 'POST', body: JSON.stringify(seen)})"
           ".then(() => window.__WEBAPP__.core.invoke('test_exit', {code: 0}));"
           "</script></body></html>";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    // A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 16 by 16 default window icon: opaque red, with a transparent first pixel.
const std::array<std::uint8_t, std::size_t{16}* 16 * 4> icon_pixels = [] {
    std::array<std::uint8_t, std::size_t{16} * 16 * 4> pixels{};
    // Four bytes a pixel, red first and alpha last. Starting at 4 leaves bytes 0 to 3 at zero,
    // which is the transparent first pixel.
    for (std::size_t i = 4; i < pixels.size(); i += 4) {
        pixels[i] = 0xff;
        pixels[i + 3] = 0xff;
    }
    return pixels;
}();

// Builds what the application starts with: its identity, the embedded page, the catalogs and the
// resolved access grant. The catalogs must be complete before the grant is resolved, since its
// permission names are looked up in them.
framework::AppContext test_context() {
    framework::AppContext context;
    context.config.product_name = "Framework Test";
    context.config.version = "0.3.1";
    // The tests expect this identifier from the page API and as the name of the data folder that
    // holds the cookies. Change them together.
    context.config.identifier = "org.example.frameworktest";
    context.config.with_global_api = true;
    // The round trip test expects the page to be told this name, not the product name above.
    context.package.name = "framework-test";
    context.package.version = *framework::parse_semver("0.3.1");
    const auto& page = solvane::embedded::framework_local_page_br;
    // The key starts with a slash, while the test passes the address as
    // "framework_local.html?report=...". The span owns nothing: it points into the embedded array.
    context.assets = framework::AssetTable(
        {{"/framework_local.html", std::span<const std::uint8_t>(page.data(), page.size())}});
    context.global_api_scripts =
        std::vector<std::string>{std::string(framework::global_api_script())};

    context.default_window_icon = framework::WindowIcon{icon_pixels, 16, 16};
    context.catalogs = framework::core_catalogs();
    context.catalogs.emplace(std::string(framework::app_catalog_name),
                             framework::command_catalog(test_commands));
    framework::AccessGrant grant{
        .allow_local = true,
        .remote_patterns = {"https://localhost:*"},
        .window_patterns = {"main", "child"},
        .webview_patterns = {},
        .permissions = {"core:default"},
    };
    // A command outside the list, such as "test_not_granted", gets no permission and is refused
    // before it reaches handle.
    for (std::string_view command : test_commands) {
        grant.permissions.push_back(framework::allow_permission_id(command));
    }
    auto resolved = framework::resolve_grant(grant, context.catalogs);
    if (!resolved) {
        // Ends the process before any window exists, with the same status as wrong usage.
        std::fprintf(stderr, "the test grant does not resolve\n");
        std::exit(2);
    }
    context.granted_commands = std::move(resolved->granted);
    context.denied_commands = std::move(resolved->denied);
    context.has_app_acl = true;
    return context;
}

// Gives true when the command was taken, also when it was answered with an error, and false to
// leave it to the framework. A branch that answers later moves `call` into its worker, so whatever
// it needs from the call beforehand, such as the calling window, is read before the move.
bool handle(framework::CommandCall& call) {
    const std::string& name = call.command();
    if (name == "test_echo") {
        // The arguments are either JSON or raw bytes. Raw bytes make this pointer null and are
        // echoed as null.
        const auto* args = std::get_if<json>(&call.args());
        call.resolve(args != nullptr ? *args : json(nullptr));
    } else if (name == "test_fail") {
        call.reject("deliberate failure");
    } else if (name == "test_args") {
        // The argument kinds as the page sees them: each value or the argument error.
        json out = json::object();
        // Each result has three outcomes: a failed read, a successful read of an argument that is
        // not there, and a value. So w = 42 is reported as {"w": {"value": 42}}, and a text in its
        // place as {"w": {"error": ...}}.
        const auto put = [&out](const char* key, const auto& result) {
            if (!result) {
                out[key] = {{"error", result.error()}};
            } else if (!*result) {
                out[key] = {{"absent", true}};
            } else {
                out[key] = {{"value", **result}};
            }
        };
        put("s", call.optional_string("s"));
        put("n", call.optional_number("n"));
        put("w", call.optional_whole_number("w"));
        auto required = call.required_string("r");
        // A required argument has no "absent" form: leaving it out is an error.
        out["r"] = required ? json{{"value", *required}} : json{{"error", required.error()}};
        call.resolve(std::move(out));
    } else if (name == "test_task") {
        // Answered later, from a worker of the async runtime.
        auto& runtime = call.app().async_runtime();
        // `runtime` was fetched above because `call` is moved into the posted work and may not be
        // used here afterwards.
        asio::post(runtime, [call = std::move(call)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            call.resolve(json{{"from_ui_thread", call.app().on_ui_thread()}});
        });
    } else if (name == "test_emit") {
        auto event = call.required_string("event");
        if (!event) {
            call.reject(event.error());
            return true;
        }
        // Raw bytes have already failed at required_string, so the arguments are JSON here and the
        // pointer is not null.
        const auto* args = std::get_if<json>(&call.args());
        json payload = args->value("payload", json(nullptr));
        auto delay = call.optional_whole_number("delay_ms");
        // A delay that is absent or malformed counts as 100 ms.
        const auto wait = std::chrono::milliseconds(delay && *delay ? **delay : 100);
        call.resolve(nullptr);
        // Emitted from another thread, after the reply.
        std::thread([app = call.app(), event = *event, payload, wait] {
            std::this_thread::sleep_for(wait);
            (void)app.emit(event, payload);
        }).detach();
    } else if (name == "test_raw") {
        const auto* raw = std::get_if<framework::RawPayload>(&call.args());
        // Raw bytes have no named arguments, so for them this read is expected to fail. Its error
        // text becomes part of the reply.
        auto key = call.required_string("anything");
        // The count of bytes that differ from the page's pattern (byte i is i * 7 + i / 4096).
        std::size_t misplaced = 0;
        if (raw != nullptr) {
            for (std::size_t i = 0; i < raw->bytes.size(); ++i) {
                // The term i * 7 alone repeats every 256 bytes, so a block moved by 4096 bytes
                // would look right. The shift tells the blocks apart: byte 0 is 0, while byte 4096
                // is (28672 + 1) mod 256 = 1.
                if (raw->bytes[i] != static_cast<std::uint8_t>(i * 7 + (i >> 12))) {
                    ++misplaced;
                }
            }
        }
        call.resolve(json{{"raw", raw != nullptr},
                          {"size", raw != nullptr ? raw->bytes.size() : 0},
                          {"misplaced", misplaced},
                          {"argument_error", key ? "" : key.error()}});
    } else if (name == "test_ui_handoff") {
        auto window = call.calling_window();
        if (!window) {
            call.reject(window.error());
            return true;
        }
        // The thread waits for the UI thread several times below. Doing so on a thread of its own
        // leaves the UI thread free to run what is waited for.
        std::thread([call = std::move(call), window = *window]() mutable {
            json out;
            out["worker_on_ui_thread"] = call.app().on_ui_thread();
            auto url = window.current_url();
            out["url"] = url ? *url : "error: " + url.error().message;
            // The closure below refers to this promise by reference. That holds because the thread
            // waits for the future before it leaves the scope.
            std::promise<bool> ran;
            auto ran_future = ran.get_future();
            const bool handed = window.run_on_ui_thread(
                [&ran, app = call.app()] { ran.set_value(app.on_ui_thread()); });
            out["handed_over"] = handed;
            // When the closure was not handed over, nobody would set the promise. The && then
            // skips a wait that would not end.
            out["ran_on_ui_thread"] = handed && ran_future.get();
            auto shown = window.run(framework::op::Show{});
            out["op_handed_over"] = shown.has_value();
            call.resolve(std::move(out));
        }).detach();
    } else if (name == "test_window_events") {
        auto seen = call.app().state<SeenEvents>();
        // Events may be appended while this command reads, so the copy into the reply is made
        // under the lock.
        std::lock_guard lock(seen->mutex);
        call.resolve(json(seen->kinds));
    } else if (name == "test_clear_data") {
        auto window = call.calling_window();
        if (!window) {
            call.reject(window.error());
            return true;
        }
        // Answered from the clear's completion, on the UI thread.
        auto shared = std::make_shared<framework::CommandCall>(std::move(call));
        // The call is shared because two places may have to answer it: the completion when the
        // clear has run, or the branch below when it could not be started.
        auto cleared = window->clear_browsing_data([shared] {
            shared->resolve(json{{"on_ui_thread", shared->app().on_ui_thread()}});
        });
        if (!cleared) {
            shared->reject(cleared.error().message);
        }
    } else if (name == "test_close") {
        // Closes the calling window from another thread; with it the last window goes.
        auto window = call.calling_window();
        if (!window) {
            call.reject(window.error());
            return true;
        }
        // Answered before the close starts, because the page that waits for the reply goes with
        // the window.
        call.resolve(nullptr);
        std::thread([window = *window] {
            static_cast<void>(window.run(framework::op::Close{}));
        }).detach();
    } else if (name == "test_xprop") {
        // What the window manager sees of the main window.
        std::string out;
        // The name must equal the title that the setup step gives the main window. Error output is
        // sent to the same pipe, so a failed lookup shows in the report; if the pipe cannot be
        // opened, the reply is an empty string.
        if (FILE* pipe =
                popen("xprop -name 'framework test window' _NET_WM_STATE _NET_WM_ICON 2>&1", "r")) {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                out += buffer;
            }
            pclose(pipe);
        }
        call.resolve(out);
    } else if (name == "test_late") {
        // Answered from another thread once the calling window has closed.
        auto window = call.calling_window();
        if (!window) {
            call.reject(window.error());
            return true;
        }
        std::thread([call = std::move(call), window = *window]() mutable {
            // Waits at most 100 times 50 ms, about 5 seconds, for the window to close, so the
            // thread ends even if it stays open.
            for (int i = 0; i < 100 && window.is_open(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Leaves some time after the close, so the reply does not coincide with it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            call.resolve("late");
        }).detach();
    } else if (name == "test_open_child") {
        // A second window, labelled "child", on the given address.
        auto url = call.required_string("url");
        if (!url) {
            call.reject(url.error());
            return true;
        }
        auto visible = call.optional_string("visible");
        framework::WindowSpec spec;
        // test_close_child finds the window by this label, and the grant lists it.
        spec.label = "child";
        spec.title = "framework child window";
        spec.address = framework::ExternalUrl{*url};
        // Only the exact text "no" hides the window. An absent or malformed argument leaves it
        // visible.
        spec.visible = !(visible && *visible == "no");
        spec.drag_drop_handler = false;
        auto child = call.app().build_window(std::move(spec));
        child ? call.resolve(nullptr) : call.reject(child.error().message);
    } else if (name == "test_close_child") {
        // Closes the child window from the UI thread.
        auto child = call.app().get_window("child");
        if (!child) {
            call.reject("no child window");
            return true;
        }
        auto closed = child->run(framework::op::Close{});
        closed ? call.resolve(nullptr) : call.reject(closed.error().message);
    } else if (name == "test_exit") {
        auto code = call.optional_whole_number("code");
        auto from = call.optional_string("from");
        // A code that is absent or malformed gives 0.
        const int exit_code = code && *code ? static_cast<int>(**code) : 0;
        call.resolve(nullptr);
        if (from && *from == "thread") {
            // The handle and the code are copied, because the detached thread may run on after
            // this function has returned.
            std::thread([app = call.app(), exit_code] { (void)app.exit(exit_code); }).detach();
        } else {
            (void)call.app().exit(exit_code);
        }
    } else {
        return false;  // test_missing and everything else: the framework's not-found error
    }
    return true;
}

}  // namespace

// The exit status tells how the run ended: 1 when run() gave an error, 2 for wrong usage or a
// grant that does not resolve, 3 when the timer ran out, and otherwise the code the application
// exits with.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: framework_test_app URL [--offline-report BASE] [--fail-setup]\n");
        return 2;
    }
    const std::string url = argv[1];
    std::string offline_report;
    bool fail_setup = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The option needs a value after it and consumes it through ++i. As the last argument it
        // is ignored, as are unknown options.
        if (arg == "--offline-report" && i + 1 < argc) {
            offline_report = argv[++i];
        } else if (arg == "--fail-setup") {
            fail_setup = true;
        }
    }

    framework::AppBuilder builder;
    builder.context(test_context())
        .invoke_handler(handle)
        .trust_certificate(read_file(SOLVANE_TEST_CERT_FILE), {"localhost", "127.0.0.1"})
        .setup([url, offline_report, fail_setup](
                   const framework::ShellHandle& app) -> std::expected<void, framework::Error> {
            // Comes before the window is built: the test for this option checks that the server
            // receives no request at all.
            if (fail_setup) {
                return std::unexpected(framework::Error{"deliberate setup failure"});
            }
            // Must come before the event callback below, which looks this state up.
            app.manage(SeenEvents{});
            framework::WindowSpec spec;
            spec.label = "main";
            spec.title = "framework test window";
            // The prefix covers https as well. Any other address is taken as the name of an
            // embedded page.
            if (url.starts_with("http")) {
                spec.address = framework::ExternalUrl{url};
            } else {
                spec.address = framework::EmbeddedPage{url};
            }
            // The window starts maximized, so this is the size it would be restored to. The window
            // test expects a width above 1280 for that reason.
            spec.inner_size = {1280, 800};
            spec.min_inner_size = framework::LogicalSize{480, 360};
            spec.maximized = true;
            spec.drag_drop_handler = false;
            // The order matters: the second script appends to the array that the first one
            // creates. The tests compare the result, with "page" added by the page's own script.
            spec.init_scripts = {
                "window.__order = ['init-1']; window.__apiAtInit = typeof window.__WEBAPP__;",
                "window.__order.push('init-2');",
            };
            auto window = app.build_window(std::move(spec));
            if (!window) {
                return std::unexpected(window.error());
            }
            window->on_window_event([app](const framework::WindowEvent& event) {
                auto seen = app.state<SeenEvents>();
                std::lock_guard lock(seen->mutex);
                seen->kinds.push_back(kind_name(event.kind));
            });
            // Without the option no callback is registered, and failed loads are left to the
            // framework.
            if (!offline_report.empty()) {
                window->on_navigation_failed([window = *window, offline_report](
                                                 const framework::NavigationFailure& failure) {
                    // A cancelled load is not replaced, so it produces no "offline" report.
                    if (failure.cancelled) {
                        return false;
                    }
                    static_cast<void>(window.load_alternate_html(
                        failure_page(offline_report, failure), failure.uri));
                    return true;
                });
            }
            // The run ends by itself even when a page never reports.
            std::thread([app] {
                // The thread is detached, so a run that ends earlier does not wait out the minute.
                std::this_thread::sleep_for(std::chrono::seconds(60));
                (void)app.exit(3);
            }).detach();
            return {};
        });
    // Blocks until the application ends. An error, such as one from the setup step, is printed and
    // becomes status 1.
    auto status = builder.run();
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().message.c_str());
        return 1;
    }
    return *status;
}
