// The page scripts in the real webview: the desktop bridge answers the panel's speech messages
// through the speech commands (recording stand-ins for `which` and "spd-say" on PATH), and the
// scope guard brings the main window back from the launcher page.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "recording_tools.hpp"
#include "shell_harness.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Dynamic initialisation inside one file runs in order of definition, and bridge_page is built
// from this string, so it has to stay above it.
const std::string home_domain(build::home_domain);

class PageScripts : public ShellE2eTest {
protected:
    // A shell on `start` with stand-ins for `programs` first on PATH.
    std::optional<ShellRun> start_with_tools(const std::string& start,
                                             const std::vector<std::string>& programs) {
        tools_.reset();
        if (auto made = RecordingTools::make(programs)) {
            tools_.emplace(std::move(*made));
        } else {
            ADD_FAILURE() << "cannot make the recording tools";
            return std::nullopt;
        }
        // getenv gives null when PATH is unset, and building a std::string from null is undefined,
        // so that case is passed on as nullopt.
        const char* path = std::getenv("PATH");
        return ShellRun::start(
            {start},
            {{"PATH", tools_->path_before(path ? std::optional<std::string>(path) : std::nullopt)},
             {RecordingTools::log_variable, tools_->log_file()}});
    }

    // Serves an HTML page at `path` (any query) that runs `script` with the report helpers.
    static void serve_page(const std::string& path, const std::string& script,
                           const std::string& body = "") {
        // The helper script in the head loads before the inline one, so shellReport already exists
        // when `script` runs, and `body` comes earlier so its elements exist too. `script` is
        // inserted as it is: a closing script tag inside it would end the element early.
        server_->script(
            ScriptedReply{.method = "GET",
                          .path = path,
                          .status = 200,
                          .body = "<!doctype html><html><head><meta charset=\"utf-8\">"
                                  "<script src=\"/pages/shell_report.js\"></script></head><body>" +
                                  body + "<script>" + script + "</script></body></html>",
                          .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    }

    // A page that opens a panel window with `args` and reports the outcome.
    static void serve_opener(const std::string& path, const json& args) {
        // Dumped JSON is also a valid JavaScript literal, so `args` becomes the call's second
        // argument directly, for example {"label":"private-bridge","url":"..."}. The report is
        // posted only once the command's outcome is known, so waiting for "opened" also waits for
        // the command.
        serve_page(path, "shellOutcome('ormel_open_window', " + args.dump() +
                             ").then(function (outcome) { shellReport('opened', outcome); });");
    }

    // The zero timeout means this takes what has arrived by now, possibly nothing. A caller that
    // counts reports must first wait for something that happens after them, such as "stayed", or
    // poll. Text that is not JSON makes parse throw.
    static std::vector<json> all_reports(const std::string& name) {
        std::vector<json> reports;
        for (const auto& text : server_->wait_reports(name, 0ms)) {
            reports.push_back(json::parse(text));
        }
        return reports;
    }

    std::optional<RecordingTools> tools_;
};

// ---- Desktop bridge ----

std::vector<std::string> speak_args(const std::string& rate, const std::string& lang,
                                    const std::string& text) {
    // The order matters, since recorded argument lists are compared whole. An empty language stays
    // as an argument of its own: {"-r", "0", "-l", "", "lang empty"}. In the expected list below,
    // rate 2 gives 100 but 2.5, zero, negative, non-finite and string rates give 0, so a rate that
    // is out of range on those sides falls back and is not clamped.
    return {"-r", rate, "-l", lang, text};
}

// Repeats whole UTF-8 sequences, so a multi-byte character is never split; zero or negative
// `times` gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Selects the argument lists of one program, either the bare cancels (exactly {"-C"}) or
// everything else. The result is sorted because the order in which the commands ran is not under
// test, so an expected list must be sorted as well. Duplicates are kept, so a text spoken twice
// still makes the comparison fail.
std::vector<std::vector<std::string>> runs_of(const std::vector<json>& runs,
                                              const std::string& program, bool cancel_runs) {
    std::vector<std::vector<std::string>> found;
    for (const auto& run : runs) {
        auto args = run["args"].get<std::vector<std::string>>();
        const bool cancel = args == std::vector<std::string>{"-C"};
        if (run["program"] == program && cancel == cancel_runs) {
            found.push_back(std::move(args));
        }
    }
    std::ranges::sort(found);
    return found;
}

// What the bridge test page saw, and what its messages ran, where native speech exists.
void expect_the_bridge_answered(const json* seen, const RecordingTools& tools) {
    // Null means that report() found nothing and has already recorded a failure. ASSERT returns
    // from this helper only, not from the test, so callers make this call their last step.
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["desktop"], true);
    EXPECT_EQ((*seen)["installed"], true);
    EXPECT_EQ((*seen)["guard"], true);
    EXPECT_EQ((*seen)["scopeTarget"], "function");

    // nlohmann turns a braced list of string-keyed pairs into an object. The arrays below are
    // spelled with json::array because braces around a single json value may copy that value
    // instead of wrapping it.
    const json own_pong = {{"origin", "https://localhost"}, {"fromSelf", true}};
    // Two pings before the probe answered: only the first, which started it, is answered.
    EXPECT_EQ((*seen)["earlyPongs"], json::array({own_pong})) << seen->dump();
    // Then one pong for each ping, on the same window, with the page's origin as target.
    EXPECT_EQ((*seen)["pongs"], json::array({own_pong, own_pong, own_pong, own_pong}));
    EXPECT_EQ((*seen)["pongsAtEnd"], 4) << "the frames' pongs went to this window";

    // A frame of a trusted origin gets its pong in its own window, from its parent, with its
    // own origin as target; a sandboxed frame's origin "null" is not trusted.
    EXPECT_EQ(
        (*seen)["frames"]["trusted"],
        (json{{"origin", "https://127.0.0.1"},
              {"pongs", json::array({{{"origin", "https://localhost"}, {"fromParent", true}}})}}));
    EXPECT_EQ((*seen)["frames"]["sandboxed"], (json{{"origin", "null"}, {"pongs", 0}}));

    // One code point, but two UTF-16 units and four UTF-8 bytes. 200 of them are exactly 400 units
    // and fit whole; "a" and 199 of them are 399 units, so unit 400 would be the first half of a
    // pair and is dropped.
    const std::string astral = "\U0001F600";
    std::vector<std::vector<std::string>> spoken{
        speak_args("0", "fa", "default"),
        speak_args("0", "", "lang empty"),
        speak_args("0", "fa", "lang number"),
        speak_args("50", "en", "lang en"),
        speak_args("100", "fa", "rate 2"),
        speak_args("0", "fa", "rate 2.5"),
        speak_args("0", "fa", "rate 0"),
        speak_args("0", "fa", "rate negative"),
        speak_args("0", "fa", "rate NaN"),
        speak_args("0", "fa", "rate infinity"),
        speak_args("0", "fa", "rate string"),
        speak_args("-90", "fa", "rate 0.05"),
        speak_args("0", "fa", "padded"),
        // The bridge cuts at 400 UTF-16 units: 200 astral characters, where the command
        // itself would keep 400; a cut through a pair drops its first half.
        speak_args("0", "fa", "long" + std::string(396, 'x')),
        speak_args("0", "fa", repeated(astral, 200)),
        speak_args("0", "fa", "a" + repeated(astral, 199)),
        speak_args("0", "fa", "end"),
    };
    // Each trusted origin speaks a text that contains the origin itself, so a refused one shows up
    // as a missing entry with its name. The literals are wrapped in std::string because all
    // elements of the braced list must have one type for it to be deduced.
    for (const std::string& origin :
         {std::string("https://localhost"), std::string("http://localhost:9999"),
          "https://" + home_domain, "https://a." + home_domain,
          "https://a.b.c." + home_domain + ":8443", "wss://sub." + home_domain,
          std::string("http://127.0.0.1:8080")}) {
        spoken.push_back(speak_args("0", "fa", "origin " + origin));
    }
    // Puts the list in the order that runs_of returns, without which the equality below would
    // depend on how the cases are written down.
    std::ranges::sort(spoken);
    // With 17 fixed texts and 7 origins there are 24 speaks and so 26 commands. That makes 26
    // probes, 25 cancels and 24 spoken runs: 75 in all, which is the 24 * 3 + 3 waited for below.
    const std::size_t commands = spoken.size() + 2;  // the speaks, the stop, tts_available
    auto runs = tools.wait_runs(spoken.size() * 3 + 3);
    // Reaching the expected number does not show that nothing more follows. The pause gives a
    // surplus run time to be recorded, and the log is then read again so that the exact
    // comparisons see it.
    std::this_thread::sleep_for(500ms);
    runs = tools.runs();
    EXPECT_EQ(runs_of(runs, "spd-say", false), spoken);
    // Each speak and the one stop after the probe cancel first; the probe runs for each
    // command, the cache of tts_available once.
    EXPECT_EQ(runs_of(runs, "spd-say", true).size(), spoken.size() + 1);
    EXPECT_EQ(runs_of(runs, "which", false).size(), commands);
}

// The query is already open, so callers add further parameters with "&", as in bridge_page +
// "&absent".
const std::string bridge_page = "https://localhost/pages/shell_bridge.html?home=" + home_domain;

TEST_F(PageScripts, TheBridgeAnswersPingsAndSpeaksThroughTheSpeechCommands) {
    auto run = start_with_tools(bridge_page, {"which", "spd-say"});
    ASSERT_TRUE(run);
    auto seen = report("bridge", *run);
    // The pointer looks into the local optional, which lives until the test ends. tools_ holds a
    // value here because start_with_tools returned a run.
    expect_the_bridge_answered(seen ? &*seen : nullptr, *tools_);
}

TEST_F(PageScripts, WithoutNativeSpeechNoPingIsAnsweredAndNothingRuns) {
    // `which` fails: there is no spd-say beside it.
    auto run = start_with_tools(bridge_page + "&absent", {"which"});
    ASSERT_TRUE(run);
    auto seen = report("bridge", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["earlyPongs"], json::array());
    EXPECT_EQ((*seen)["pongs"], json::array());
    EXPECT_EQ((*seen)["frames"]["trusted"]["pongs"], json::array());
    // No count can be waited for when nothing more is expected, so a fixed pause gives an unwanted
    // run the time to appear.
    std::this_thread::sleep_for(500ms);
    const auto runs = tools_->runs();
    // Stops the test unless there is exactly one run, which also keeps runs[0] within bounds. The
    // single run is the probe: its negative answer is kept, so later pings start no further one.
    ASSERT_EQ(runs.size(), 1U) << json(runs).dump();
    EXPECT_EQ(runs[0]["program"], "which");
}

// ---- Scope guard ----

const std::string start_address = "https://localhost/app/solvane?standalone=1&sv=1.0.0.2";

TEST_F(PageScripts, ScopeTargetDecidesByOriginPanelPathQueryAndReferrer) {
    // One call of the page's scope function: `start`, `here` and `referrer` are its arguments and
    // `target` the expected result, where an empty string means the window stays. `name` is also
    // the key of the result, so it must be unique or a later row would overwrite an earlier one.
    struct Case {
        const char* name;
        std::string start;
        std::string here;
        std::string referrer;
        std::string target;
    };
    const std::string S = start_address;
    const std::string root = "https://localhost/";
    // Many rows sit on either side of one rule. "?%6Eext=1" decodes to "next", a kept name, so the
    // window stays; "?Next=1" is not a kept name, so the window goes back to S.
    const Case cases[] = {
        {"launcher root", S, "https://localhost/", "", S},
        {"root without a path", S, "https://localhost", "", S},
        {"index.html", S, "https://localhost/index.html", "", S},
        {"index.htm", S, "https://localhost/index.htm", "", S},
        {"home", S, "https://localhost/home", "", S},
        {"root with a fragment and a query", S, "https://localhost/?a=1#x", "", S},
        {"Home in capitals is another path", S, "https://localhost/Home", "", ""},
        {"root with auth and next", S, "https://localhost/?auth=1&next=/x", "", ""},
        {"root with a ticket", S, "https://localhost/?ticket=abc", "", ""},
        {"root with next without a value", S, "https://localhost/?next", "", ""},
        {"each kept parameter: redirect", S, "https://localhost/?redirect=", "", ""},
        {"share", S, "https://localhost/?share=1", "", ""},
        {"ormel_sso", S, "https://localhost/?ormel_sso=1", "", ""},
        {"signin", S, "https://localhost/?signin", "", ""},
        {"login", S, "https://localhost/?login=1", "", ""},
        {"kept names compare after decoding", S, "https://localhost/?%6Eext=1", "", ""},
        {"kept names tell capitals apart", S, "https://localhost/?Next=1", "", S},
        {"hand-off address", S, "https://localhost/api/sso/session?ticket=t&next=%2Fapp%2Fsolvane",
         root, ""},
        {"an API path", S, "https://localhost/api/v1/user", "", ""},
        {"a sign-in path", S, "https://localhost/signin", "", ""},
        {"a photo path", S, "https://localhost/photos/1.jpg", "https://localhost/app/solvane", ""},
        {"an API path reached from the launcher", S, "https://localhost/api/v1/user", root, S},
        {"the referrer's query plays no part", S, "https://localhost/api/v1/user",
         "https://localhost/?next=1", S},
        {"reached from home", S, "https://localhost/signin", "https://localhost/home", S},
        {"another panel reached from the launcher", S, "https://localhost/app/other", root, S},
        {"another panel reached from the own panel", S, "https://localhost/app/other",
         "https://localhost/app/solvane", ""},
        {"a launcher referrer on another origin", S, "https://localhost/app/other",
         "https://second.localhost/", ""},
        {"a referrer that does not parse", S, "https://localhost/app/other", "::", ""},
        {"own panel", S, "https://localhost/app/solvane", root, ""},
        {"below the own panel", S, "https://localhost/app/solvane/deep/x?y", root, ""},
        {"look-alike of the own panel", S, "https://localhost/app/solvanex", root, S},
        {"another host", S, "https://second.localhost/", "", ""},
        {"another port", S, "https://localhost:8443/", "", ""},
        {"another scheme", S, "http://localhost/", "", ""},
        {"start not a panel page", "https://localhost/pages/x.html", "https://localhost/", "", ""},
        {"start with an empty panel id", "https://localhost/app/", "https://localhost/", "", ""},
        {"the browser panel", "https://localhost/app/browser", "https://localhost/", "", ""},
        {"below the browser panel", "https://localhost/app/browser/x", "https://localhost/", "",
         ""},
        {"a look-alike of the browser panel", "https://localhost/app/browserx",
         "https://localhost/", "", "https://localhost/app/browserx"},
        {"start serialised", "HTTPS://LOCALHOST/app/solvane", "https://localhost/", "",
         "https://localhost/app/solvane"},
        {"start does not parse", "not an address", "https://localhost/", "", ""},
        {"here does not parse", S, "::", "", ""},
    };
    json table = json::array();
    for (const auto& c : cases) {
        // Four strings in braces become one JSON array, which the page reads as c[0] to c[3]. The
        // order here must match the arguments of __omScopeTarget.
        table.push_back({c.name, c.start, c.here, c.referrer});
    }
    // The table runs on the panel's own address, which the guard leaves alone, so no navigation
    // cuts the script off before it reports.
    serve_page("/app/solvane",
               "var results = {};"
               "var cases = " +
                   table.dump() +
                   ";"
                   "cases.forEach(function (c) {"
                   "  results[c[0]] = window.__omScopeTarget(c[1], c[2], c[3]); });"
                   "shellReport('scope-table', results);");
    auto run = ShellRun::start({start_address});
    ASSERT_TRUE(run);
    auto results = report("scope-table", *run);
    ASSERT_TRUE(results);
    for (const auto& c : cases) {
        // A row the page left out reads as JSON null here, which differs from every string, so it
        // fails under its own name instead of being passed over.
        EXPECT_EQ((*results)[c.name], c.target) << c.name;
    }
}

// The panel page at the start address: reports each arrival, then runs `then` once the report
// is in (a navigation would cancel it).
std::string on_arrival(const std::string& then) {
    // `record` is the stored text itself, or null when there is none, so the tests parse it a
    // second time. It is read before `then` runs and therefore shows what the guard left, not what
    // the page writes next. `then` may be empty.
    return "shellReport('arrival', {href: location.href, referrer: document.referrer,"
           "  history: history.length, record: sessionStorage.getItem('ormel.scope.bounce')})"
           ".then(function () {" +
           then + "});";
}
// A launcher page that reports when the window stayed on it.
const std::string report_stay =
    "setTimeout(function () { shellReport('stayed', {href: location.href,"
    "  record: sessionStorage.getItem('ormel.scope.bounce')}); }, 1500);";

// Arrivals 1 to 4 each go on to "/". The guard returns the first three landings, counting n to 1,
// 2 and 3; the fourth finds the limit reached, so the launcher stays and its 1.5 s timer can
// report.
TEST_F(PageScripts, FourLandingsOnTheLauncherWithinTheWindowGiveThreeReturns) {
    serve_page("/app/solvane",
               on_arrival("var visits = Number(sessionStorage.getItem('test.visits') || 0) + 1;"
                          "sessionStorage.setItem('test.visits', String(visits));"
                          "if (visits <= 4) { location.href = '/'; }"));
    serve_page("/", report_stay);
    auto run = ShellRun::start({start_address});
    ASSERT_TRUE(run);
    auto stayed = report("stayed", *run);
    ASSERT_TRUE(stayed);
    EXPECT_EQ((*stayed)["href"], "https://localhost/");
    const auto record = json::parse((*stayed)["record"].get<std::string>());
    EXPECT_EQ(record["n"], 3);
    const auto arrivals = all_reports("arrival");
    ASSERT_EQ(arrivals.size(), 4U);
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i]["href"], start_address);
        // location.replace adds no entry: only the page's own navigations to "/" do.
        EXPECT_EQ(arrivals[i]["history"], i + 1) << "arrival " << i;
        // The first arrival comes from the command line, with no launcher before it and no record
        // to parse. From then on, arrival index i carries the count of the i-th return.
        if (i > 0) {
            EXPECT_EQ(arrivals[i]["referrer"], "https://localhost/");
            EXPECT_EQ(json::parse(arrivals[i]["record"].get<std::string>())["n"], i);
        }
    }
}

TEST_F(PageScripts, AReturnAfterTheWindowStartsANewRun) {
    // First a run at its limit that ended 15 s ago: sent back, counting from 1. Then one at its
    // limit 14 s ago: the window stays.
    serve_page("/app/solvane",
               on_arrival("var visits = Number(sessionStorage.getItem('test.visits') || 0) + 1;"
                          "sessionStorage.setItem('test.visits', String(visits));"
                          "var ago = visits === 1 ? 15000 : 14000;"
                          "if (visits <= 2) {"
                          "  sessionStorage.setItem('ormel.scope.bounce',"
                          "    JSON.stringify({n: 3, t: Date.now() - ago}));"
                          "  location.href = '/';"
                          "}"));
    serve_page("/", report_stay);
    auto run = ShellRun::start({start_address});
    ASSERT_TRUE(run);
    auto stayed = report("stayed", *run);
    ASSERT_TRUE(stayed);
    // The record aged 14 s leaves about one second for the launcher to load before it would be 15
    // s old and start a new run. The count is still 3 because the guard did not act.
    EXPECT_EQ(json::parse((*stayed)["record"].get<std::string>())["n"], 3);
    const auto arrivals = all_reports("arrival");
    ASSERT_EQ(arrivals.size(), 2U);
    // This is the count the guard wrote when it sent the window back from the 15 s old record; the
    // page stores its own 3 only after this report.
    EXPECT_EQ(json::parse(arrivals[1]["record"].get<std::string>())["n"], 1);
}

TEST_F(PageScripts, APageReachedFromTheLauncherIsSentBack) {
    // The launcher is at its limit, so the window stays there; from it the page goes on to an
    // API path, which the guard sends back because of the referrer.
    serve_page("/app/solvane", on_arrival("if (!sessionStorage.getItem('test.visited')) {"
                                          "  sessionStorage.setItem('test.visited', '1');"
                                          "  sessionStorage.setItem('ormel.scope.bounce',"
                                          "    JSON.stringify({n: 3, t: Date.now()}));"
                                          "  location.href = '/';"
                                          "}"));
    // Clearing the record gives the guard its returns back; otherwise the limit that kept the
    // window on the launcher would also keep it on the photo page. The navigation waits for the
    // report, which it would cancel.
    serve_page("/",
               "sessionStorage.removeItem('ormel.scope.bounce');"
               "shellReport('launcher', {href: location.href}).then(function () {"
               "  location.href = '/api/photo/1'; });");
    // An empty page is enough, since the guard is expected to act there without any help from the
    // page.
    serve_page("/api/photo/1", "");
    auto run = ShellRun::start({start_address});
    ASSERT_TRUE(run);
    ASSERT_TRUE(report("launcher", *run));
    // report() would return at once with the first arrival, so the second is polled for: 200
    // rounds of 50 ms, about 10 seconds at most.
    for (int i = 0; i < 200 && all_reports("arrival").size() < 2; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    const auto arrivals = all_reports("arrival");
    ASSERT_EQ(arrivals.size(), 2U);
    EXPECT_EQ(arrivals[1]["href"], start_address);
    // Shows that the return started from the photo page and not from the launcher before it.
    EXPECT_EQ(arrivals[1]["referrer"], "https://localhost/api/photo/1");
}

// Fills the window's session storage for the origin until not even one more character fits.
const std::string fill_session_storage =
    "(function () {"
    "  var i = 0;"
    "  for (var size = 1 << 20; size >= 1; size = size >> 1) {"
    "    var piece = 'x'.repeat(size);"
    "    for (;;) { try { sessionStorage.setItem('f' + (i++), piece); } catch (e) { break; } }"
    "  }"
    "})();";

// Arrival 1 breaks the storage and goes to "/"; the guard returns it with omb=1. Arrival 2 goes to
// "/?omb=1" and comes back with omb=2. Arrival 3 goes to "/?omb=2", where the window stays, so the
// count in the address allows two returns where the stored record allows three.
TEST_F(PageScripts, WithoutUsableSessionStorageTheAddressCarriesTheCount) {
    struct Case {
        const char* what;
        std::string break_storage;
    };
    const Case cases[] = {
        {"session storage full", fill_session_storage},
        {"a record that is not JSON", "sessionStorage.setItem('ormel.scope.bounce', '{n:');"},
    };
    for (const auto& c : cases) {
        // SetUp resets the server once per test, not per case. Without this the second case would
        // also count the arrivals of the first, whose shell has already ended with its loop body.
        server_->reset();
        // At each arrival the panel goes to the launcher root with the count it arrived with.
        serve_page("/app/solvane",
                   on_arrival("var count = new URLSearchParams(location.search).get('omb');"
                              "if (!count) {" +
                              c.break_storage +
                              "}"
                              "location.href = count ? '/?omb=' + count : '/';"));
        serve_page("/", report_stay);
        auto run = ShellRun::start({start_address});
        ASSERT_TRUE(run);
        auto stayed = report("stayed", *run);
        ASSERT_TRUE(stayed) << c.what;
        EXPECT_EQ((*stayed)["href"], "https://localhost/?omb=2") << c.what;
        const auto arrivals = all_reports("arrival");
        ASSERT_EQ(arrivals.size(), 3U) << c.what;
        EXPECT_EQ(arrivals[0]["href"], start_address) << c.what;
        EXPECT_EQ(arrivals[1]["href"], start_address + "&omb=1") << c.what;
        EXPECT_EQ(arrivals[2]["href"], start_address + "&omb=2") << c.what;
    }
}

// The launcher root is loaded inside the panel page. Had the guard moved the frame, the frame
// would have loaded the panel page and posted a second arrival; the frame's own report comes after
// 1.5 s, which leaves the guard time to act.
TEST_F(PageScripts, TheGuardNeverNavigatesAChildFrame) {
    serve_page("/app/solvane", on_arrival(""), "<iframe src=\"/\"></iframe>");
    serve_page("/",
               "setTimeout(function () { shellReport('frame', {href: location.href,"
               "  top: window.top === window.self}); }, 1500);");
    auto run = ShellRun::start({start_address});
    ASSERT_TRUE(run);
    auto frame = report("frame", *run);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["href"], "https://localhost/");
    EXPECT_EQ((*frame)["top"], false);
    EXPECT_EQ(all_reports("arrival").size(), 1U);
}

// ---- Panel windows ----

TEST_F(PageScripts, APanelWindowUnderAnAdmittedLabelCarriesTheBridge) {
    // The main window only opens the panel window and sends no speech messages itself, so the run
    // counts expected from the bridge page hold unchanged.
    serve_opener("/opener", {{"url", bridge_page}, {"label", "private-bridge"}});
    auto run = start_with_tools("https://localhost/opener", {"which", "spd-say"});
    ASSERT_TRUE(run);
    auto opened = report("opened", *run);
    ASSERT_TRUE(opened);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*opened, (json{{"ok", nullptr}}));
    auto seen = report("bridge", *run);
    expect_the_bridge_answered(seen ? &*seen : nullptr, *tools_);
}

TEST_F(PageScripts, APanelWindowUnderTheDefaultLabelNeverGetsAPong) {
    // The access grant refuses every command of an "ormel-game" window, tts_available included.
    serve_opener("/opener", {{"url", bridge_page + "&absent"}});
    auto run = start_with_tools("https://localhost/opener", {"which", "spd-say"});
    ASSERT_TRUE(run);
    auto seen = report("bridge", *run);
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["desktop"], true);
    EXPECT_EQ((*seen)["earlyPongs"], json::array());
    EXPECT_EQ((*seen)["pongs"], json::array());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(tools_->runs().empty()) << json(tools_->runs()).dump();
}

TEST_F(PageScripts, APanelWindowsScopeGuardGoesBackToThePanelAddress) {
    // The main window's start address, from the command line, is another panel; the panel
    // window opened on the launcher root goes back to the built-in panel address.
    const std::string panel_address =
        "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";
    serve_opener("/app/other", {{"url", "https://localhost/"}, {"label", "private-scope"}});
    serve_page("/app/solvane",
               "shellReport('arrival', {href: location.href, panel: window.__OM_PANEL_URL,"
               "  lang: typeof window.__OM_BOOT_LANG, referrer: document.referrer});");
    serve_page("/", report_stay);
    auto run = ShellRun::start({"https://localhost/app/other?from=command-line"});
    ASSERT_TRUE(run);
    auto arrival = report("arrival", *run);
    ASSERT_TRUE(arrival);
    // The whole object is compared, so a missing field fails too: JSON.stringify leaves out an
    // undefined `panel`, while typeof always gives a string. Only the panel window can post this
    // report, as the main window sits on /app/other.
    EXPECT_EQ(*arrival, (json{{"href", panel_address},
                              {"panel", panel_address},
                              {"lang", "undefined"},
                              {"referrer", "https://localhost/"}}));
    EXPECT_TRUE(all_reports("stayed").empty());
}

}  // namespace
}  // namespace solvane::testing
