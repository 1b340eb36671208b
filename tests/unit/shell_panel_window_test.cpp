// The main-panel-window check: label "main" and an https page on the panel's host.

#include <gtest/gtest.h>

#include "panel_window.hpp"

namespace solvane::shell {
namespace {

// Checks the test for the main panel page, which passes only when the window label is exactly
// "main" and the current address is https on the panel's host. The port, path, query and user
// information may differ, but a subdomain or sibling host may not stand in for the panel's.
constexpr std::string_view panel = "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2";

TEST(IsMainPanelPage, Table) {
    struct Case {
        const char* what;
        const char* label;
        const char* current_url;
        bool expected;
    };
    // The label rows use addresses on the right host, so only the label can make them fail; the
    // address rows keep the label right for the same reason.
    const Case cases[] = {
        {"the panel itself", "main",
         "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2", true},
        {"another path, query and fragment", "main", "https://www.ormel.example/x/y?z=1#f", true},
        {"another port", "main", "https://www.ormel.example:8443/app/solvane", true},
        {"user information", "main", "https://u@www.ormel.example/", true},
        {"plain http", "main", "http://www.ormel.example/app/solvane", false},
        {"another host under the home domain", "main", "https://play.ormel.example/", false},
        {"a subdomain of the home host", "main", "https://a.www.ormel.example/", false},
        {"the embedded page", "main", "solvane-asset://localhost/index.html", false},
        {"about:blank", "main", "about:blank", false},
        {"an address that does not parse", "main", "", false},
        {"label with a capital", "Main", "https://www.ormel.example/", false},
        {"label with a trailing space", "main ", "https://www.ormel.example/", false},
        {"label main1", "main1", "https://www.ormel.example/", false},
        {"a private window", "private-x", "https://www.ormel.example/app/solvane", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_main_panel_page(c.label, c.current_url, panel), c.expected) << c.what;
    }
}

TEST(IsMainPanelPage, APanelAddressThatDoesNotParsePassesNothing) {
    // Label and page are both good here, so an unreadable panel address must by itself give false.
    EXPECT_FALSE(is_main_panel_page("main", "https://www.ormel.example/", "not a url"));
}

}  // namespace
}  // namespace solvane::shell
