// The command transport's checks and routing, fed requests as the webview backend hands them
// over: method, Origin header, body and content type, and the calling window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/acl.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/detail/app_state.hpp"
#include "framework/detail/core_commands.hpp"
#include "framework/detail/transport.hpp"

namespace {

using framework::detail::AppState;
using framework::detail::IpcRequest;
using framework::detail::IpcResponse;
using framework::detail::WindowState;
using json = nlohmann::json;
using namespace std::string_view_literals;

// Feeds hand-made requests to `handle_ipc_request` and checks the status, body and headers that
// come back. `make_app` sets up the catalogs, one access grant and a handler whose `demo_`
// commands each show a different way of ending a call. `post` builds a request that passes the
// checks unless a test changes a part of it, and `send` gathers the responses so that a missing or
// a second one is noticed. Further tests cover listeners kept per origin, the origin derived from
// a document's address, and the decoding of command names.
constexpr std::array app_commands{"demo_echo"sv, "demo_unhandled"sv, "demo_raw"sv, "demo_dropped"sv,
                                  "demo_later"sv};
constexpr std::string_view page_origin = "https://localhost:8443";

std::shared_ptr<AppState> make_app() {
    auto app = std::make_shared<AppState>();
    app->context.config.identifier = "org.example.transport";
    app->context.package.name = "transport-test";
    app->context.catalogs = framework::core_catalogs();
    // The app's own commands join the catalogs before `resolve_grant` is given them below, next to
    // the core ones.
    app->context.catalogs.emplace(std::string(framework::app_catalog_name),
                                  framework::command_catalog(app_commands));
    // The local origin is admitted by `allow_local` and the page origin by the remote pattern.
    // Only the label `main` is listed, which is why the case with the window `other` gets 403.
    framework::AccessGrant grant{.allow_local = true,
                                 .remote_patterns = {"https://localhost:*"},
                                 .window_patterns = {"main"},
                                 .webview_patterns = {},
                                 .permissions = {"core:default"}};
    // Every app command is granted, even `demo_unhandled`, which the handler does not take. That
    // keeps the two refusals apart: `demo_unhandled` ends in 400 as not found, while
    // `demo_nothing`, which is not in the list, ends in 403.
    for (std::string_view command : app_commands) {
        grant.permissions.push_back(framework::allow_permission_id(command));
    }
    auto resolved = framework::resolve_grant(grant, app->context.catalogs);
    EXPECT_TRUE(resolved);
    app->context.granted_commands = std::move(resolved->granted);
    // Returning true means the command was taken, whether or not it has been answered; false leads
    // to the not-found error. The call comes by reference so that a branch can move it away and
    // answer later.
    app->handler = [](framework::CommandCall& call) {
        if (call.command() == "demo_echo") {
            call.resolve(std::get<json>(call.args()));
        } else if (call.command() == "demo_raw") {
            // Answers with the byte count, so three raw bytes give `3`, and a payload that was
            // parsed as JSON gives a text instead.
            const auto* raw = std::get_if<framework::RawPayload>(&call.args());
            call.resolve(raw != nullptr ? json(raw->bytes.size()) : json("not raw"));
        } else if (call.command() == "demo_dropped") {
            // Handled, but neither answered nor kept: the framework must still answer.
        } else if (call.command() == "demo_later") {
            // The lambda is `mutable` because `resolve` changes the captured call. Joining before
            // the return makes sure the reply is recorded before `send` hands back its result.
            std::thread([call = std::move(call)]() mutable { call.resolve("later"); }).join();
        } else {
            return false;
        }
        return true;
    };
    return app;
}

struct Sent {
    std::vector<IpcResponse> responses;
};

// The reply callback refers to the local `sent`, so a response must arrive before this function
// returns. A test command that answered after that would write to an object that no longer exists.
Sent send(const std::shared_ptr<AppState>& app, const std::shared_ptr<WindowState>& window,
          IpcRequest request) {
    Sent sent;
    framework::detail::handle_ipc_request(
        app, window, std::move(request),
        [&sent](IpcResponse response) { sent.responses.push_back(std::move(response)); });
    return sent;
}

// The path is given still percent-encoded, as `%3A` for a colon and `%7C` for a bar. The body is
// copied by its length, so NUL bytes inside it survive. Pass `std::nullopt` as the origin to leave
// the header out.
IpcRequest post(std::string path, std::string body,
                std::optional<std::string> origin = std::string(page_origin),
                std::string content_type = "application/json") {
    return IpcRequest{.method = "POST",
                      .origin = std::move(origin),
                      .content_type = std::move(content_type),
                      .path = std::move(path),
                      .body = std::vector<std::uint8_t>(body.begin(), body.end())};
}

struct Case {
    const char* name;
    IpcRequest request;
    const char* window_label;  // nullptr: the request came from no known webview
    // Status 200 also means that a JSON content type is expected; for the other statuses the test
    // expects a different type.
    int status;
    std::string body;
};

// `depth` arrays, one inside the other.
std::string nested_arrays(std::size_t depth) {
    // A depth of 2 gives `[[]]`.
    return std::string(depth, '[') + std::string(depth, ']');
}

std::vector<Case> cases() {
    // Differs from an accepted request in its method alone, so the 405 can have no other cause.
    IpcRequest get = post("/demo_echo", "{}");
    get.method = "GET";
    const std::string deep = nested_arrays(100000);
    const std::string deepest_allowed = nested_arrays(511);  // 512 levels with the arguments
    // The NUL cases state their length, 10 for `{}`, the NUL and `garbage`, since a plain literal
    // would end at the NUL and leave a valid `{}`. For nesting, an object's error names the key
    // that goes too deep, even `x`, which is not the label the query is given; a bare array has no
    // key, so the command is named instead.
    return {
        {"a POST with JSON arguments is answered with JSON", post("/demo_echo", R"({"a":[1]})"),
         "main", 200, R"({"a":[1]})"},
        {"an empty JSON body means no arguments", post("/demo_echo", ""), "main", 200, "{}"},
        {"the command name is percent-decoded", post("/demo%5Fecho", "{}"), "main", 200, "{}"},
        {"a GET is refused", get, "main", 405, "the command transport accepts POST requests only"},
        {"a request without Origin is refused", post("/demo_echo", "{}", std::nullopt), "main", 403,
         "a command call must come from a page with an origin"},
        {"the opaque origin null is refused", post("/demo_echo", "{}", "null"), "main", 403,
         "a command call must come from a page with an origin"},
        {"a foreign origin is refused", post("/demo_echo", "{}", "https://127.0.0.1:8443"), "main",
         403, framework::not_allowed_error("demo_echo")},
        {"http on the granted host is refused", post("/demo_echo", "{}", "http://localhost:8443"),
         "main", 403, framework::not_allowed_error("demo_echo")},
        {"a window outside the label patterns is refused", post("/demo_echo", "{}"), "other", 403,
         framework::not_allowed_error("demo_echo")},
        {"a request from no known webview is refused", post("/demo_echo", "{}"), nullptr, 403,
         framework::not_allowed_error("demo_echo")},
        {"the local origin is admitted through the local entry",
         post("/demo_echo", "{}", "app://localhost"), "main", 200, "{}"},
        {"an ungranted name is refused, not found", post("/demo_nothing", "{}"), "main", 403,
         framework::not_allowed_error("demo_nothing")},
        {"a granted name no handler takes is not found", post("/demo_unhandled", "{}"), "main", 400,
         framework::not_found_error("demo_unhandled")},
        {"bytes of another type arrive raw",
         post("/demo_raw", "\x01\x02\x03", std::string(page_origin), "application/octet-stream"),
         "main", 200, "3"},
        {"JSON that does not parse is refused", post("/demo_echo", "{nope"), "main", 400,
         "the arguments of command `demo_echo` are not valid JSON"},
        {"text after a NUL byte is refused", post("/demo_echo", std::string("{}\0garbage", 10)),
         "main", 400, "the arguments of command `demo_echo` are not valid JSON"},
        {"a NUL byte alone is refused", post("/demo_echo", std::string("\0", 1)), "main", 400,
         "the arguments of command `demo_echo` are not valid JSON"},
        {"an emitted payload nested too deep is an argument error",
         post("/plugin%3Aevent%7Cemit", R"({"event":"demo","payload":)" + deep + "}"), "main", 400,
         framework::argument_error("plugin:event|emit", "payload",
                                   "nested more than 512 levels deep")},
        {"a window query's arguments nested too deep are an argument error",
         post("/plugin%3Awindow%7Ctitle", R"({"label":"main","x":)" + deep + "}"), "main", 400,
         framework::argument_error("plugin:window|title", "x", "nested more than 512 levels deep")},
        {"arguments that are no object and nest too deep are refused", post("/demo_echo", deep),
         "main", 400, "the arguments of command `demo_echo` nest more than 512 levels deep"},
        {"arguments exactly 512 levels deep arrive",
         post("/demo_echo", R"({"a":)" + deepest_allowed + "}"), "main", 200,
         R"({"a":)" + deepest_allowed + "}"},
        {"a call the handler drops is still answered", post("/demo_dropped", "{}"), "main", 400,
         "command `demo_dropped` ended without a reply"},
        {"a reply from another thread arrives", post("/demo_later", "{}"), "main", 200,
         R"("later")"},
        {"a core query is answered by the framework",
         post("/plugin%3Apath%7Cjoin", R"({"paths":["/a","b","../c"]})"), "main", 200, R"("/a/c")"},
        {"the app family answers from the identity", post("/plugin%3Aapp%7Cname", "{}"), "main",
         200, R"("transport-test")"},
        {"a family this platform cannot serve names the command",
         post("/plugin%3Atray%7Cnew", "{}"), "main", 400,
         "command `plugin:tray|new` is not available on this platform"},
        {"a core command outside the default sets is refused",
         post("/plugin%3Awindow%7Cset_title", R"({"title":"x"})"), "main", 403,
         framework::not_allowed_error("plugin:window|set_title")},
        {"a malformed escape in the name is refused", post("/demo%zzecho", "{}"), "main", 400,
         "the command name of the request is malformed"},
    };
}

TEST(FrameworkTransport, RequestsAreCheckedAndRoutedAndAnsweredOnce) {
    // The reference is not const because the request is moved out of the case. The vector returned
    // by `cases` lives until the loop ends.
    for (Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto app = make_app();
        // Stays null for a case without a label, which stands for a request from no known webview.
        std::shared_ptr<WindowState> window;
        if (c.window_label != nullptr) {
            window = std::make_shared<WindowState>(c.window_label, app);
        }
        // Must be read before the request is moved away in the next step. A request without the
        // header expects an empty `allow_origin`.
        const std::string origin = c.request.origin.value_or("");
        const Sent sent = send(app, window, std::move(c.request));
        ASSERT_EQ(sent.responses.size(), 1u) << "exactly one response";
        const IpcResponse& response = sent.responses[0];
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        // Holds for refusals too: a browser lets a page read a cross-origin response only when
        // this value admits its origin.
        EXPECT_EQ(response.allow_origin, origin) << "the page must be able to read the answer";
        EXPECT_EQ(response.content_type.starts_with("application/json"), c.status == 200);
    }
}

TEST(FrameworkTransport, EachCallIsJudgedOnItsOwnOrigin) {
    // One window's calls from frames of different origins, one after another: what was
    // admitted for one origin must not carry over to the next.
    const struct {
        std::string origin;
        int status;
    } calls[] = {
        {std::string(page_origin), 200}, {"https://127.0.0.1:8443", 403},
        {std::string(page_origin), 200}, {std::string(page_origin), 200},
        {"http://localhost:8443", 403},  {"http://localhost:8443", 403},
        {"app://localhost", 200},        {"https://localhost:8443.evil", 403},
        {"not an origin", 403},          {std::string(page_origin), 200},
    };
    auto app = make_app();
    // One window serves the whole list, unlike in the table test, so that a decision kept in the
    // window or app would show up here.
    const auto window = std::make_shared<WindowState>("main", app);
    for (const auto& call : calls) {
        const Sent sent = send(app, window, post("/demo_echo", "{}", call.origin));
        ASSERT_EQ(sent.responses.size(), 1u) << call.origin;
        EXPECT_EQ(sent.responses[0].status, call.status) << call.origin;
    }
}

TEST(FrameworkTransport, EventListenersAreKeptPerFrameOrigin) {
    auto app = make_app();
    auto window = std::make_shared<WindowState>("main", app);
    auto listen = post("/plugin%3Aevent%7Clisten", R"({"event":"demo://tick","handler":1})");
    // The answer is the listener's id, which the unlisten requests below send back as `eventId`.
    ASSERT_EQ(send(app, window, std::move(listen)).responses.at(0).body, "1");
    EXPECT_TRUE(window->listeners.has(page_origin, "demo://tick"));
    EXPECT_FALSE(window->listeners.has(page_origin, "demo://tock"));
    EXPECT_FALSE(window->listeners.has("app://localhost", "demo://tick"))
        << "a document of another origin in the same window does not listen";

    // Another frame's unlisten of the same id leaves this frame's listener alone.
    auto foreign = post("/plugin%3Aevent%7Cunlisten", R"({"event":"demo://tick","eventId":1})",
                        "app://localhost");
    // The foreign request succeeds although it removes nothing, so the status alone does not tell
    // whether a listener was found.
    EXPECT_EQ(send(app, window, std::move(foreign)).responses.at(0).status, 200);
    EXPECT_TRUE(window->listeners.has(page_origin, "demo://tick"));

    // The same event and id as before, now from the origin that registered them, which is what
    // makes the removal work.
    auto unlisten = post("/plugin%3Aevent%7Cunlisten", R"({"event":"demo://tick","eventId":1})");
    EXPECT_EQ(send(app, window, std::move(unlisten)).responses.at(0).status, 200);
    EXPECT_FALSE(window->listeners.has(page_origin, "demo://tick"));
}

TEST(FrameworkTransport, ADocumentsOriginIsTheOneItsRequestsCarry) {
    // Events are delivered to a document only under this origin, so it must equal the Origin
    // header that the document's listen call carried.
    const struct {
        const char* name;
        const char* url;
        std::optional<std::string> origin;
    } cases[] = {
        {"https keeps a port other than the default", "https://localhost:8443/app/x?q#f",
         "https://localhost:8443"},
        {"the default port is left out", "https://Example.COM:443/", "https://example.com"},
        {"the asset scheme is named by its scheme and host", "app://localhost/index.html",
         "app://localhost"},
        {"an opaque document has no origin", "about:blank", std::nullopt},
        {"a data document has no origin", "data:text/html,x", std::nullopt},
        {"a file document has no origin", "file:///tmp/x.html", std::nullopt},
        {"a text that is no address has no origin", "not an address", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framework::detail::document_origin(c.url), c.origin) << c.name;
    }
}

TEST(FrameworkTransport, AFailingCoreCommandIsAnsweredWithItsError) {
    // The temporary folder named by TMPDIR is a plain file: the path query fails, and the failure
    // must come back as the call's answer rather than escape from the transport.
    const std::string file = ::testing::TempDir() + "framework_transport_not_a_folder";
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    const char* saved = std::getenv("TMPDIR");
    // Copied now, because `setenv` may invalidate the pointer that `getenv` returned. An empty
    // optional records that the variable was not set at all, which differs from being set to an
    // empty text.
    const std::optional<std::string> old_tmpdir =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TMPDIR", file.c_str(), 1);

    auto app = make_app();
    auto window = std::make_shared<WindowState>("main", app);
    // Declared outside the macro, whose statement has a scope of its own, so that the result can
    // be checked afterwards.
    Sent sent;
    EXPECT_NO_THROW(
        sent = send(app, window,
                    post("/plugin%3Apath%7Cresolve_directory", R"({"directory":"temp"})")));

    // Restored before the assertions below, since a failed `ASSERT_EQ` leaves the test at once and
    // the changed variable would stay in place for later tests in the same process.
    old_tmpdir ? setenv("TMPDIR", old_tmpdir->c_str(), 1) : unsetenv("TMPDIR");
    std::remove(file.c_str());
    ASSERT_EQ(sent.responses.size(), 1u) << "exactly one response";
    EXPECT_EQ(sent.responses[0].status, 400);
    // Just the start is compared: the command's name and the reason. The rest of the message is
    // left open and is printed on failure.
    EXPECT_TRUE(sent.responses[0].body.starts_with(
        "command `plugin:path|resolve_directory`: no temporary folder"))
        << sent.responses[0].body;
}

// The leading slash is dropped and the escapes are decoded. An empty name gives no command, and
// neither does an escape cut short: `%4` has one hex digit and `%` has none, where two are needed.
TEST(FrameworkTransport, CommandNamesComeFromThePath) {
    EXPECT_EQ(framework::detail::command_from_path("/plugin%3Aevent%7Clisten"),
              "plugin:event|listen");
    EXPECT_EQ(framework::detail::command_from_path("/tts_speak"), "tts_speak");
    EXPECT_EQ(framework::detail::command_from_path("/"), std::nullopt);
    EXPECT_EQ(framework::detail::command_from_path(""), std::nullopt);
    EXPECT_EQ(framework::detail::command_from_path("/x%4"), std::nullopt);
    EXPECT_EQ(framework::detail::command_from_path("/x%"), std::nullopt);
}

}  // namespace
