// The start-address rule: which first argument the main window opens, kept as it was passed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_address.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::shell {
namespace {

// Checks which address the main window opens: the first argument after the program path if it is
// an https URL on the panel's host, and the panel address otherwise. The decision rests on the
// parsed scheme and host, while the port, path and user information play no part. The table passes
// its own fixed panel address, so its rows hold whatever host the build is set up for; PANEL_URL
// is compared with the build setting separately.
constexpr std::string_view panel = "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2";

TEST(PanelUrl, IsTheHomeHostsSolvanePanelWithoutPort) {
    EXPECT_EQ(PANEL_URL,
              "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2");
}

TEST(ChooseStartAddress, Table) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // program path first
        std::string expected;
    };
    const std::string p(panel);
    // Rows that expect p are refusals. In the accepted rows, the capitals, leading blanks, tab and
    // written-out port 443 are things a URL parser normalises away, so finding them in the result
    // proves that the argument itself is returned and not its parsed form. A refused first
    // argument does not move the search on to the second.
    const Case cases[] = {
        {"no argument gives the panel", {"ormel-solvane"}, p},
        {"home host, other path",
         {"x", "https://www.ormel.example/app/other"},
         "https://www.ormel.example/app/other"},
        {"home host, query kept byte for byte",
         {"x", R"(https://www.ormel.example/a?q="x"&b=\)"},
         R"(https://www.ormel.example/a?q="x"&b=\)"},
        {"home host, other port kept",
         {"x", "https://www.ormel.example:8443/app"},
         "https://www.ormel.example:8443/app"},
        {"home host, default port written out",
         {"x", "https://www.ormel.example:443/"},
         "https://www.ormel.example:443/"},
        {"home host, user information and fragment",
         {"x", "https://u:p@www.ormel.example/#f"},
         "https://u:p@www.ormel.example/#f"},
        {"capitals accepted and kept as given",
         {"x", "HTTPS://WWW.Ormel.EXAMPLE/App"},
         "HTTPS://WWW.Ormel.EXAMPLE/App"},
        {"leading blank accepted and kept",
         {"x", "  https://www.ormel.example/"},
         "  https://www.ormel.example/"},
        {"tab inside the host accepted and kept",
         {"x", "https://www.orm\tel.example/"},
         "https://www.orm\tel.example/"},
        {"percent-encoded host that decodes to the home host",
         {"x", "https://www.orm%65l.example/"},
         "https://www.orm%65l.example/"},
        {"no slashes after the scheme still names the host",
         {"x", "https:www.ormel.example/x"},
         "https:www.ormel.example/x"},
        {"plain http refused", {"x", "http://www.ormel.example/app/solvane"}, p},
        {"websocket scheme refused", {"x", "wss://www.ormel.example/"}, p},
        {"other host refused", {"x", "https://play.ormel.example/app/solvane"}, p},
        {"home domain without the host refused", {"x", "https://ormel.example/"}, p},
        {"subdomain of the home host refused", {"x", "https://a.www.ormel.example/"}, p},
        {"trailing dot is another host", {"x", "https://www.ormel.example./"}, p},
        {"not a URL", {"x", "hello world"}, p},
        {"empty argument", {"x", ""}, p},
        {"relative path", {"x", "/app/solvane"}, p},
        {"host that does not parse", {"x", "https://www.ormel.example:99999/"}, p},
        {"argument 2 is never looked at", {"x", "nonsense", "https://www.ormel.example/two"}, p},
        {"argument 1 wins over argument 2",
         {"x", "https://www.ormel.example/one", "https://play.ormel.example/"},
         "https://www.ormel.example/one"},
        {"a sign-in flag is no address", {"x", "--ormel-signin-state"}, p},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_start_address(c.arguments, panel), c.expected) << c.what;
    }
}

TEST(ChooseStartAddress, APanelAddressThatDoesNotParseRefusesEveryArgument) {
    // This argument would be accepted with a valid panel address, so the refusal can come only
    // from the panel address.
    const std::vector<std::string> arguments{"x", "https://www.ormel.example/"};
    // Without a host to compare with, no argument can match, and the fallback is handed back as it
    // is, even though it is not a URL.
    EXPECT_EQ(choose_start_address(arguments, "not a url"), "not a url");
}

}  // namespace
}  // namespace solvane::shell
