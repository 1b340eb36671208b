// The boot language: candidates and keys, and the parse of what `reg` prints, through a
// recording `reg` on PATH.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "boot_language.hpp"

namespace solvane::shell {
namespace {

namespace fs = std::filesystem;

framework::ShellConfig config_with(std::optional<std::string> publisher, std::string identifier,
                                   std::optional<std::string> product = "Ormel-solvane") {
    framework::ShellConfig config;
    config.publisher = std::move(publisher);
    config.identifier = std::move(identifier);
    config.product_name = std::move(product);
    return config;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder put first on PATH for one test, holding (when asked) a `reg` that appends its
// arguments to a record (one per line, each call ended by "--") and prints reply.N on its
// N-th call.
class FakeRegistryTool {
public:
    explicit FakeRegistryTool(bool install = true) {
        std::string pattern = (fs::temp_directory_path() / "fake-reg-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        if (install) {
            auto tool = dir_ / "reg";
            std::ofstream(tool) << "#!/bin/sh\n"
                                << "dir='" << dir_.string() << "'\n"
                                << "for a; do printf '%s\\n' \"$a\" >> \"$dir/record\"; done\n"
                                << "echo -- >> \"$dir/record\"\n"
                                << "n=$(($(cat \"$dir/count\" 2>/dev/null || echo 0) + 1))\n"
                                << "echo $n > \"$dir/count\"\n"
                                << "cat \"$dir/reply.$n\" 2>/dev/null\n"
                                << "echo 'ERROR: something on standard error' >&2\n"
                                << "exit 1\n";
            fs::permissions(tool, fs::perms::owner_all);
        }
        old_path_ = std::getenv("PATH");
        // Only the fake and the tools it needs: no other `reg` can be found.
        ::setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    FakeRegistryTool(const FakeRegistryTool&) = delete;
    FakeRegistryTool& operator=(const FakeRegistryTool&) = delete;
    ~FakeRegistryTool() {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(dir_);
    }

    void reply(int call, const std::string& output) const {
        std::ofstream(dir_ / ("reply." + std::to_string(call)), std::ios::binary) << output;
    }
    // The calls made, each as its list of arguments.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> calls;
        std::istringstream lines(read_file(dir_ / "record"));
        std::vector<std::string> current;
        for (std::string line; std::getline(lines, line);) {
            if (line == "--") {
                calls.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return calls;
    }

private:
    fs::path dir_;
    std::string old_path_;
};

std::vector<std::string> query_of(const std::string& key) {
    return {"query", key, "/v", "Installer Language"};
}

TEST(InstallerLanguageId, Table) {
    struct Case {
        const char* what;
        std::string output;
        std::optional<std::uint32_t> id;
    };
    const Case cases[] = {
        {"the tool's own layout",
         "\r\nHKEY_CURRENT_USER\\Software\\ormel\\Ormel-solvane\r\n"
         "    Installer Language    REG_SZ    1065\r\n\r\n",
         1065},
        {"plus sign", "+1065", 1065},
        {"largest 32-bit value", "4294967295", 4294967295u},
        {"zero", "0", 0},
        {"leading zeros", "0001033", 1033},
        {"last piece counts", "1033 1065", 1065},
        {"split at no-break space", "REG_SZ\u00a01025", 1025},
        {"split at ideographic space", "REG_SZ\u30001025\u3000", 1025},
        {"zero width space does not split", "REG_SZ\u200b1025", std::nullopt},
        {"minus sign", "-1065", std::nullopt},
        {"trailing letter", "1065x", std::nullopt},
        {"above 32 bits", "4294967296", std::nullopt},
        {"far above 64 bits", "184467440737095516160000", std::nullopt},
        {"only a plus", "+", std::nullopt},
        {"only a minus", "-", std::nullopt},
        {"two plus signs", "++1065", std::nullopt},
        {"hexadecimal", "0x429", std::nullopt},
        {"Arabic-Indic digits", "\u0661\u0660\u0663\u0663", std::nullopt},
        {"error text", "ERROR: The system was unable to find the specified registry key or value.",
         std::nullopt},
        {"nothing", "", std::nullopt},
        {"only white space", " \r\n\t", std::nullopt},
        {"ill-formed byte before the number is its own piece", "\xff 1065", 1065},
        {"ill-formed byte inside the number",
         "10\xff"
         "65",
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_language_id(c.output), c.id) << c.what;
    }
}

TEST(LanguageOfId, PrimaryLanguageDecides) {
    struct Case {
        std::uint32_t id;
        const char* language;
    };
    const Case cases[] = {{1065, "fa"}, {0x29, "fa"},         {0xFC29, "fa"}, {1033, "en"},
                          {2057, "en"}, {1025, "ar"},         {1031, ""},     {0, ""},
                          {0x3FF, ""},  {0x429 + 0x400, "fa"}};
    for (const auto& c : cases) {
        EXPECT_EQ(language_of_id(c.id), c.language) << "id " << c.id;
    }
}

TEST(InstallerLanguageCandidates, Table) {
    struct Case {
        const char* what;
        std::optional<std::string> publisher;
        std::string identifier;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"second part of the identifier", std::nullopt, "com.ormel.solvane", {"ormel"}},
        {"publisher first", "Acme", "com.ormel.solvane", {"Acme", "ormel"}},
        {"one dot: up to the end", std::nullopt, "com.ormel", {"ormel"}},
        {"empty second part", std::nullopt, "com..solvane", {""}},
        {"ends in a dot", std::nullopt, "com.", {""}},
        {"no dot, no publisher", std::nullopt, "solvane", {}},
        {"no dot, a publisher", "Acme", "solvane", {"Acme"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_language_candidates(config_with(c.publisher, c.identifier)),
                  c.candidates)
            << c.what;
    }
}

TEST(BootLanguage, FirstNumberDecides) {
    struct Case {
        const char* what;
        std::vector<std::string> replies;  // per call
        std::string language;
        std::size_t calls;
    };
    const std::string layout =
        "\r\nHKEY_CURRENT_USER\\Software\\x\r\n    Installer Language    REG_SZ    ";
    const Case cases[] = {
        {"1065 gives fa", {layout + "1065\r\n"}, "fa", 1},
        {"+1065 gives fa", {"+1065"}, "fa", 1},
        {"1033 gives en", {layout + "1033\r\n"}, "en", 1},
        {"1025 gives ar", {"1025"}, "ar", 1},
        {"1031 gives nothing and ends the search", {"1031", "1065"}, "", 1},
        {"-1065 is no number: next candidate", {"-1065", "1033"}, "en", 2},
        {"1065x is no number: next candidate", {"1065x", "1025"}, "ar", 2},
        {"4294967296 is no number: next candidate", {"4294967296", "1065"}, "fa", 2},
        {"error text: next candidate", {"ERROR: not found.", "1065"}, "fa", 2},
        {"nothing printed by either", {"", ""}, "", 2},
    };
    for (const auto& c : cases) {
        FakeRegistryTool reg;
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            reg.reply(static_cast<int>(i + 1), c.replies[i]);
        }
        EXPECT_EQ(boot_language(config_with("Acme", "com.ormel.solvane")), c.language) << c.what;
        auto calls = reg.calls();
        ASSERT_EQ(calls.size(), c.calls) << c.what;
        EXPECT_EQ(calls[0], query_of("HKCU\\Software\\Acme\\Ormel-solvane")) << c.what;
        if (calls.size() > 1) {
            EXPECT_EQ(calls[1], query_of("HKCU\\Software\\ormel\\Ormel-solvane")) << c.what;
        }
    }
}

TEST(BootLanguage, WithoutProductTheKeyEndsInABackslash) {
    FakeRegistryTool reg;
    reg.reply(1, "1065");
    EXPECT_EQ(boot_language(config_with(std::nullopt, "com.ormel.solvane", std::nullopt)), "fa");
    EXPECT_EQ(reg.calls(),
              std::vector<std::vector<std::string>>{query_of("HKCU\\Software\\ormel\\")});
}

TEST(BootLanguage, IdentifierWithoutDotAndNoPublisherRunsNoTool) {
    FakeRegistryTool reg;
    reg.reply(1, "1065");
    EXPECT_EQ(boot_language(config_with(std::nullopt, "solvane")), "");
    EXPECT_TRUE(reg.calls().empty());
}

TEST(BootLanguage, NoToolOnPathGivesNothing) {
    FakeRegistryTool no_reg(/*install=*/false);
    EXPECT_EQ(boot_language(config_with("Acme", "com.ormel.solvane")), "");
}

}  // namespace
}  // namespace solvane::shell
