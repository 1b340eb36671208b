/*
 * Checks which commands a page may call, judged by its address, whether it is local, and its
 * window label, against a grant table built from example hosts and the full set of catalogs. The
 * fixture builds the table before each of its tests, and its admits() helper turns a page string
 * into the calling page that framework::admits decides on. One test pins single decisions at the
 * edges of the rules, others sweep whole groups of names, pages and windows, and the last needs no
 * fixture because it expects the build itself to fail.
 */
#include "context/access.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "framework/acl.hpp"
#include "urlkit/url.hpp"

namespace {

using solvane::context::GrantHosts;

// In order: home host, second host, home domain. The domain admits its subdomains but not itself:
// cdn.ormel.example passes and plain ormel.example does not.
const GrantHosts hosts{"www.ormel.example", "play.ormel.example", "ormel.example"};

class AccessTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the table
    // without checking that it was built.
    void SetUp() override {
        auto grant = solvane::context::build_grant_table(hosts, solvane::context::all_catalogs());
        ASSERT_TRUE(grant);
        table_ = std::move(grant->granted);
        denied_ = std::move(grant->denied);
    }

    // The page "local" becomes a local page with an embedded asset address; other text is parsed
    // as a remote URL. Text that does not parse is reported as a failure, and the check goes on
    // with an empty URL instead of reading a missing value.
    bool admits(std::string_view command, std::string_view page, std::string_view window) const {
        framework::CallingPage calling;
        if (page == "local") {
            calling.is_local = true;
            calling.url =
                urlkit::parse("solvane-asset://localhost/index.html").value_or(urlkit::Url{});
        } else {
            auto url = urlkit::parse(page);
            EXPECT_TRUE(url) << page;
            calling.url = url.value_or(urlkit::Url{});
        }
        // The one label fills both window arguments, so the cases describe calls in which the two
        // agree.
        return framework::admits(table_, command, calling, window, window);
    }

    framework::CommandGrantTable table_;
    framework::CommandGrantTable denied_;
};

TEST_F(AccessTest, AdmitsByOriginLabelAndName) {
    struct Case {
        std::string_view what;
        std::string_view command;
        std::string_view page;  // "local" for a page from the embedded assets
        std::string_view window;
        bool admitted;
    };
    // Many cases sit just beside an admitted one. "main" must match exactly, so "Main" and "main1"
    // are refused, while "private-" and "ormel-battle-" are prefixes whose rest may be empty:
    // "ormel-battle-" passes and "ormel-battle", without the hyphen, does not. A port does not
    // matter, but http instead of https does. A name in the table is admitted even when no handler
    // exists for it, since only the table is asked.
    const Case cases[] = {
        {"home host, panel page", "tts_speak",
         "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2", "main", true},
        {"home host, any path query fragment", "ormel_gate_open",
         "https://www.ormel.example/x/y/z?a=b&c#frag", "main", true},
        {"home host root", "plugin:window|is_visible", "https://www.ormel.example", "main", true},
        {"second host", "ormel_window_ctl", "https://play.ormel.example/game", "main", true},
        {"home host over http", "tts_speak", "http://www.ormel.example/app/solvane", "main", false},
        {"second host over http", "tts_speak", "http://play.ormel.example/", "main", false},
        {"subdomain one level", "tts_speak", "https://cdn.ormel.example/", "main", true},
        {"subdomain any depth", "tts_speak", "https://a.b.c.ormel.example/p", "main", true},
        {"bare home domain", "tts_speak", "https://ormel.example/", "main", false},
        {"lookalike domain", "tts_speak", "https://ormel.example.evil/", "main", false},
        {"suffix lookalike", "tts_speak", "https://evilormel.example/", "main", false},
        {"home host other port", "tts_speak", "https://www.ormel.example:8443/", "main", true},
        {"local page", "tts_speak", "local", "main", true},
        {"local page in unlisted window", "tts_speak", "local", "ormel-game", false},
        {"remote page not via Local", "tts_speak", "https://foreign.example/", "main", false},
        {"window ormel-game", "tts_speak", "https://www.ormel.example/", "ormel-game", false},
        {"window Main", "tts_speak", "https://www.ormel.example/", "Main", false},
        {"window main1", "tts_speak", "https://www.ormel.example/", "main1", false},
        {"window private-", "tts_speak", "https://www.ormel.example/", "private-", true},
        {"window private-x", "tts_speak", "https://www.ormel.example/", "private-x", true},
        {"window ormel-battle", "tts_speak", "https://www.ormel.example/", "ormel-battle", false},
        {"window ormel-battle-", "tts_speak", "https://www.ormel.example/", "ormel-battle-", true},
        {"window ormel-battle-7", "ormel_update_begin", "https://www.ormel.example/",
         "ormel-battle-7", true},
        {"core command outside default set", "plugin:window|set_title",
         "https://www.ormel.example/", "main", false},
        {"core command outside default set, local", "plugin:window|set_title", "local", "main",
         false},
        {"misspelt program command", "ormel_gate_opem", "https://www.ormel.example/", "main",
         false},
        {"command in other case", "Ormel_gate_open", "https://www.ormel.example/", "main", false},
        {"bare core command name", "is_visible", "https://www.ormel.example/", "main", false},
        {"granted name without handler", "zelk_devtools", "https://www.ormel.example/", "main",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(admits(c.command, c.page, c.window), c.admitted) << c.what;
    }
}

// These pages and windows are of kinds that get a granted command admitted, so a refusal here can
// only come from the command's name. The loops make 4 pages x 3 windows x 4 commands = 48 checks.
TEST_F(AccessTest, CommandsOutsideTheDefaultSetsAreRefusedEverywhere) {
    for (std::string_view page : {"local", "https://www.ormel.example/app/solvane",
                                  "https://play.ormel.example/", "https://a.ormel.example/"}) {
        for (std::string_view window : {"main", "ormel-battle-1", "private-x"}) {
            for (std::string_view command : {"plugin:window|set_title", "plugin:window|close",
                                             "plugin:webview|print", "plugin:app|app_hide"}) {
                EXPECT_FALSE(admits(command, page, window))
                    << command << " " << page << " " << window;
            }
        }
    }
}

TEST_F(AccessTest, LocalPageNeverMatchesARemoteEntry) {
    // A local page whose address happens to be on the home host still only counts as local:
    // with the Local entries removed nothing admits it.
    framework::CommandGrantTable remote_only;
    // Only remote entries are copied, and a command that has none gets no key at all, as
    // operator[] runs only for a match.
    for (const auto& [name, entries] : table_) {
        for (const auto& entry : entries) {
            if (std::holds_alternative<framework::RemoteOrigin>(entry.origin)) {
                remote_only[name].push_back(entry);
            }
        }
    }
    framework::CallingPage page{.is_local = true,
                                .url = urlkit::parse("https://www.ormel.example/").value()};
    EXPECT_FALSE(framework::admits(remote_only, "tts_speak", page, "main", "main"));
    // The same address and table with just the flag changed: being admitted now shows that the
    // refusal above came from is_local and not from a missing entry.
    page.is_local = false;
    EXPECT_TRUE(framework::admits(remote_only, "tts_speak", page, "main", "main"));
}

TEST_F(AccessTest, EveryGrantedNameIsAdmittedFromTheMainWindowOnTheHomeHost) {
    // The exact count keeps the loop from passing on an empty or shortened table; a change to the
    // catalogs that adds or drops a name has to change it too.
    ASSERT_EQ(table_.size(), 112u);
    for (const auto& [name, entries] : table_) {
        EXPECT_TRUE(admits(name, "https://www.ormel.example/app/solvane", "main")) << name;
        EXPECT_TRUE(admits(name, "local", "main")) << name;
        // The same pages from an unlisted window, which shows that the label is checked for local
        // pages as well as remote ones.
        EXPECT_FALSE(admits(name, "https://www.ormel.example/app/solvane", "ormel-game")) << name;
        EXPECT_FALSE(admits(name, "local", "ormel-game")) << name;
    }
    // The admits() helper looks only at table_, so a denied entry would not show in the checks
    // above.
    EXPECT_TRUE(denied_.empty());
}

// The hosts are build settings: one that does not make a pattern stops the build of the
// table (and with it the context) instead of granting something else.
TEST(GrantTableBuild, HostsThatMakeNoPatternAreRefused) {
    // Each row spoils one field and leaves the other two usable: a space in the home host, two
    // ports on the second host, an IP address as the home domain, and an empty second host.
    const GrantHosts cases[] = {
        {"www.ormel example", "play.ormel.example", "ormel.example"},
        {"www.ormel.example", "play.ormel.example:80:443", "ormel.example"},
        {"www.ormel.example", "play.ormel.example", "127.0.0.1"},  // no subdomains
        {"www.ormel.example", "", "ormel.example"},
    };
    for (const auto& c : cases) {
        const auto grant = solvane::context::build_grant_table(c, solvane::context::all_catalogs());
        // Fatal, so that error() is read only after the build is known to have failed; the message
        // names the hosts that got a grant.
        ASSERT_FALSE(grant) << c.home_host << " " << c.second_host << " " << c.home_domain;
        EXPECT_EQ(grant.error(), framework::GrantError::malformed_url_pattern);
    }
}

}  // namespace
