// The main window's initialization script and the bridge script embedded into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "init_script.hpp"
#include "script_reader.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::shell {
namespace {

// Pins the text main_init_script builds: two window globals as quoted literals, one to a line,
// then the bridge script unchanged. Exact comparisons cover the layout, and a script reader
// evaluates the result to show that both values survive the quoting. The built-in bridge is
// compared with one rebuilt from the script file and the build's home domain, and fill_template is
// also tried on its own.
TEST(MainInitScript, GlobalsInQuotedFormThenTheBridge) {
    EXPECT_EQ(main_init_script("https://localhost/a?q=\"x\"\\y", "fa", "BRIDGE();\n"),
              "window.__OM_PANEL_URL=\"https://localhost/a?q=\\\"x\\\"\\\\y\";\n"
              "window.__OM_BOOT_LANG=\"fa\";\n"
              "BRIDGE();\n");
}

TEST(MainInitScript, EmptyBootLanguageIsTheEmptyString) {
    EXPECT_EQ(main_init_script("https://localhost/", "", ""),
              "window.__OM_PANEL_URL=\"https://localhost/\";\nwindow.__OM_BOOT_LANG=\"\";\n");
}

// Values that look like placeholders must come out as they went in. A filler that scanned its own
// output again would put the address in place of the language here.
TEST(MainInitScript, PlaceholderNamesInsideValuesStay) {
    EXPECT_EQ(main_init_script("https://localhost/{boot_language}{bridge_script}",
                               "{start_address}", "{boot_language}"),
              "window.__OM_PANEL_URL=\"https://localhost/{boot_language}{bridge_script}\";\n"
              "window.__OM_BOOT_LANG=\"{start_address}\";\n"
              "{boot_language}");
}

// The script file with the build's home domain written in, in small letters, where it names it.
std::string bridge_file_for_this_build() {
    std::ifstream file(SOLVANE_SOURCE_DIR "/scripts/bridge.js", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string bridge = text.str();
    const std::string placeholder = "@SOLVANE_HOME_DOMAIN@";
    const auto at = bridge.find(placeholder);
    // The second search starts one past the first hit, so a missing placeholder and a repeated one
    // both fail the test.
    if (at == std::string::npos || bridge.find(placeholder, at + 1) != std::string::npos) {
        ADD_FAILURE() << "the bridge names the home domain once";
        return bridge;
    }
    std::string domain(build::home_domain);
    std::ranges::transform(domain, domain.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return bridge.replace(at, placeholder.size(), domain);
}

TEST(MainInitScript, AScriptReadsBothGlobalsBackAsTheTexts) {
    const auto texts = testing::texts_a_literal_must_carry();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& start = texts[i];
        // Pairs the list with its own reverse, so that a mix-up of the two globals shows wherever
        // the paired texts differ.
        const std::string& language = texts[texts.size() - 1 - i];
        // Strict code, so that an escape only sloppy code takes is found too.
        const std::string script =
            "'use strict';var window={};" + main_init_script(start, language, "");
        EXPECT_EQ(testing::string_completion_of(script + "window.__OM_PANEL_URL"), start)
            << ::testing::PrintToString(script);
        EXPECT_EQ(testing::string_completion_of(script + "window.__OM_BOOT_LANG"), language)
            << ::testing::PrintToString(script);
    }
}

TEST(MainInitScript, EndsWithTheBridgeScriptWithTheHomeDomainWrittenIn) {
    const std::string bridge = bridge_file_for_this_build();
    ASSERT_FALSE(bridge.empty());
    EXPECT_EQ(BRIDGE_SCRIPT, bridge);
    EXPECT_EQ(BRIDGE_SCRIPT.find('@'), std::string_view::npos);
    // With the third argument left out, the script must end with the built-in bridge.
    auto script = main_init_script("https://localhost/", "");
    EXPECT_TRUE(script.ends_with(bridge));
}

TEST(FillTemplate, OnlyKnownPlaceholdersAreReplaced) {
    const std::array<TemplateValue, 1> values{TemplateValue{"a", "1"}};
    // {a} becomes 1, the unknown {b} stays, {a{a}} keeps its outer braces and first a around the
    // inner 1, and the unclosed brace at the end is copied.
    EXPECT_EQ(fill_template("{a}{b}{a{a}}{", values), "1{b}{a1}{");
}

}  // namespace
}  // namespace solvane::shell
