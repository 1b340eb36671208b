// Which address a second copy of the program is started with.

#include <gtest/gtest.h>

#include "window/app_window_commands.hpp"

namespace solvane::shell {
namespace {

constexpr std::string_view panel = "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2";

TEST(AppWindowAddress, Table) {
    struct Case {
        const char* what;
        const char* url;
        std::expected<std::string, std::string> expected;
    };
    const auto refused = std::unexpected(std::string("foreign host refused"));
    const auto bad = std::unexpected(std::string("bad address"));
    const Case cases[] = {
        {"the panel", "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2",
         "https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2"},
        {"capitals serialised in small letters", "HTTPS://WWW.ORMEL.EXAMPLE/App?Q=1",
         "https://www.ormel.example/App?Q=1"},
        {"another port kept", "https://www.ormel.example:8443/x",
         "https://www.ormel.example:8443/x"},
        {"default port dropped", "https://www.ormel.example:443/x", "https://www.ormel.example/x"},
        {"empty path gets its slash", "https://www.ormel.example", "https://www.ormel.example/"},
        {"double quote in the query percent-encoded", "https://www.ormel.example/a?q=\"x\"",
         "https://www.ormel.example/a?q=%22x%22"},
        {"leading blank dropped", " https://www.ormel.example/x", "https://www.ormel.example/x"},
        {"plain http", "http://www.ormel.example/x", refused},
        {"another host", "https://play.ormel.example/x", refused},
        {"the home domain", "https://ormel.example/x", refused},
        {"a file address", "file:///etc/passwd", refused},
        {"relative path", "/app/solvane", bad},
        {"empty", "", bad},
        {"port out of range", "https://www.ormel.example:70000/", bad},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app_window_address(c.url, panel), c.expected) << c.what;
    }
}

TEST(AppWindowAddress, APanelAddressThatDoesNotParseIsNamed) {
    EXPECT_EQ(app_window_address("https://www.ormel.example/", "no panel"),
              std::unexpected(std::string("ormel_open_app_window: no panel address")));
}

}  // namespace
}  // namespace solvane::shell
