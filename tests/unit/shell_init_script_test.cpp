// The main window's initialization script and the bridge script embedded into it.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "init_script.hpp"

namespace solvane::shell {
namespace {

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

TEST(MainInitScript, PlaceholderNamesInsideValuesStay) {
    EXPECT_EQ(main_init_script("https://localhost/{boot_language}{bridge_script}",
                               "{start_address}", "{boot_language}"),
              "window.__OM_PANEL_URL=\"https://localhost/{boot_language}{bridge_script}\";\n"
              "window.__OM_BOOT_LANG=\"{start_address}\";\n"
              "{boot_language}");
}

TEST(MainInitScript, EndsWithTheBridgeScriptFileUnchanged) {
    std::ifstream file(SOLVANE_SOURCE_DIR "/scripts/bridge.js", std::ios::binary);
    std::stringstream bridge;
    bridge << file.rdbuf();
    ASSERT_FALSE(bridge.str().empty());
    EXPECT_EQ(BRIDGE_SCRIPT, bridge.str());
    auto script = main_init_script("https://localhost/", "");
    EXPECT_TRUE(script.ends_with(bridge.str()));
}

TEST(FillTemplate, OnlyKnownPlaceholdersAreReplaced) {
    const std::array<TemplateValue, 1> values{TemplateValue{"a", "1"}};
    EXPECT_EQ(fill_template("{a}{b}{a{a}}{", values), "1{b}{a1}{");
}

}  // namespace
}  // namespace solvane::shell
