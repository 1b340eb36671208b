// The boot language read with the real registry tool of wine's registry: the value present,
// the key missing and the value missing.

#include <gtest/gtest.h>

#include <string>

#include "boot_language.hpp"
#include "platform/process.hpp"

namespace solvane::shell {
namespace {

// Writes language values into the current user's registry through the `reg` tool, then checks
// which language code `boot_language` derives from them for a given shell configuration. Each test
// stores its keys first and reads afterwards; the fixture's teardown deletes both key trees the
// tests use, so no test sees another's values. A `reg` call counts as successful only when the
// process ran and exited with 0.
bool run_reg(std::vector<std::string> arguments) {
    auto outcome = platform::run_and_wait({.program = "reg",
                                           .arguments = std::move(arguments),
                                           .output = platform::StreamMode::null,
                                           .error = platform::StreamMode::null,
                                           .no_console_window = true});
    return outcome && outcome->exit_code == 0;
}

class BootLanguageTest : public ::testing::Test {
protected:
    // Results are dropped because deleting a key the test never created makes `reg` fail. Deleting
    // these parent keys takes the product subkeys along.
    void TearDown() override {
        (void)run_reg({"delete", "HKCU\\Software\\solvanetest", "/f"});
        (void)run_reg({"delete", "HKCU\\Software\\Solvane Test Publisher", "/f"});
    }

    static void store_language(const std::string& key, const std::string& value) {
        ASSERT_TRUE(
            run_reg({"add", key, "/v", "Installer Language", "/t", "REG_SZ", "/d", value, "/f"}));
    }

    // Without a publisher, the tests expect the value under `solvanetest`, the middle part of the
    // identifier.
    static framework::ShellConfig config(std::optional<std::string> publisher) {
        framework::ShellConfig config;
        config.identifier = "com.solvanetest.app";
        config.product_name = "Solvane Product";
        config.publisher = std::move(publisher);
        return config;
    }
};

TEST_F(BootLanguageTest, ReadsTheInstallersLanguage) {
    store_language("HKCU\\Software\\solvanetest\\Solvane Product", "1065");
    EXPECT_EQ(boot_language(config(std::nullopt)), "fa");
    store_language("HKCU\\Software\\solvanetest\\Solvane Product", "1025");
    EXPECT_EQ(boot_language(config(std::nullopt)), "ar");
}

TEST_F(BootLanguageTest, AMissingKeyGoesOnToTheNextCandidate) {
    store_language("HKCU\\Software\\solvanetest\\Solvane Product", "1033");
    EXPECT_EQ(boot_language(config("Solvane Test Publisher")), "en");
}

TEST_F(BootLanguageTest, AMissingValueGoesOnToTheNextCandidate) {
    // The key exists here but holds only "Other"; reading its 1065 by mistake would give "fa".
    ASSERT_TRUE(run_reg({"add", "HKCU\\Software\\Solvane Test Publisher\\Solvane Product", "/v",
                         "Other", "/t", "REG_SZ", "/d", "1065", "/f"}));
    store_language("HKCU\\Software\\solvanetest\\Solvane Product", "1031");
    EXPECT_EQ(boot_language(config("Solvane Test Publisher")), "") << "German gives no language";
}

TEST_F(BootLanguageTest, NothingStoredIsNoLanguage) {
    EXPECT_EQ(boot_language(config("Solvane Test Publisher")), "");
}

}  // namespace
}  // namespace solvane::shell
