/*
 * Pins down how the sign-in folder is chosen from the environment. The home string is hashed to 32
 * bits, the hash becomes the end of a folder name, and signin_dir() puts that name under the
 * runtime directory, the temporary directory or /tmp, unless an explicit directory is given. The
 * first two tests use fixed values; the last builds most of its expected paths with the same two
 * functions, so it relies on them being right.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "signin_test_support.hpp"
#include "store/signin_dir_name.hpp"

namespace solvane::signin {
namespace {

using test_support::ScopedEnv;

TEST(SigninHomeHash, IsTheLow32BitsOfFnv1a) {
    struct Case {
        std::string home;
        std::uint32_t hash;
    };
    const std::vector<Case> cases = {
        {"", 0x84222325u},
        {"a", 0x8601ec8cu},       // FNV-1a 64 of "a" is 0xaf63dc4c8601ec8c
        {"foobar", 0xf73967e8u},  // 0x85944171f73967e8
        {"/home/someone", 0xd1f3b37au},
        {"\xFF\xFE", 0x84222325u},  // not UTF-8: counts as empty
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin_home_hash(c.home), c.hash) << c.home;
    }
}

TEST(SigninDirName, KeepsEightLowerCaseDigits) {
    // Zeros pad the hash to eight digits: 0x00ab00cd gives 00ab00cd, not ab00cd.
    EXPECT_EQ(signin_dir_name(0x84222325u), "ormel-signin-84222325");
    EXPECT_EQ(signin_dir_name(0x00ab00cdu), "ormel-signin-00ab00cd");
    EXPECT_EQ(signin_dir_name(0u), "ormel-signin-00000000");
}

TEST(SigninDir, FollowsTheEnvironment) {
    const std::string hash_of_home = signin_dir_name(signin_home_hash("/home/someone"));
    struct Case {
        const char* name;
        std::optional<std::string> signin_dir;
        std::optional<std::string> runtime_dir;
        std::optional<std::string> tmpdir;
        std::optional<std::string> home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"explicit directory taken unchanged", "/x/y/", "/run/user/1", "/t", "/home/someone",
         "/x/y/"},
        {"explicit directory of raw bytes", std::string("/x/\xFF\xFE"), "/run/user/1", "/t",
         "/home/someone", std::string("/x/\xFF\xFE")},
        {"empty explicit directory ignored", "", "/run/user/1", "/t", "/home/someone",
         "/run/user/1/" + hash_of_home},
        {"runtime directory", std::nullopt, "/run/user/1", "/t", "/home/someone",
         "/run/user/1/" + hash_of_home},
        {"empty runtime directory ignored", std::nullopt, "", "/t", "/home/someone",
         "/t/" + hash_of_home},
        {"temporary folder default", std::nullopt, std::nullopt, std::nullopt, "/home/someone",
         "/tmp/" + hash_of_home},
        {"home unset", std::nullopt, "/r", "/t", std::nullopt, "/r/ormel-signin-84222325"},
        {"home empty", std::nullopt, "/r", "/t", "", "/r/ormel-signin-84222325"},
        {"home not UTF-8", std::nullopt, "/r", "/t", std::string("/home/\xFF"),
         "/r/ormel-signin-84222325"},
    };
    for (const auto& c : cases) {
        // Each case sets all four variables, absent ones as nullopt, so a value in the environment
        // of the test run cannot decide the result.
        ScopedEnv env;
        env.set("ORMEL_SIGNIN_DIR", c.signin_dir);
        env.set("XDG_RUNTIME_DIR", c.runtime_dir);
        env.set("TMPDIR", c.tmpdir);
        env.set("HOME", c.home);
        // native() compares raw bytes: "/x/y/" has to keep its last slash and \xFF\xFE has to come
        // through unchanged.
        EXPECT_EQ(signin_dir().native(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace solvane::signin
