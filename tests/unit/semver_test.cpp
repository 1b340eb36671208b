#include <gtest/gtest.h>

#include <string_view>

#include "framework/app_context.hpp"

namespace {

using framework::parse_semver;
using framework::SemVer;

TEST(SemVer, PackageVersionIsExactlyOneZeroZero) {
    const auto version = parse_semver("1.0.0");
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, (SemVer{.major = 1, .minor = 0, .patch = 0, .pre = "", .build = ""}));
    EXPECT_EQ(framework::to_string(*version), "1.0.0");
}

struct ValidCase {
    std::string_view text;
    SemVer expected;
};

TEST(SemVer, ValidFormsParseIntoTheirParts) {
    const ValidCase cases[] = {
        {"0.0.0", {0, 0, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.2.3-rc.1", {1, 2, 3, "rc.1", ""}},
        {"1.2.3+build.007", {1, 2, 3, "", "build.007"}},
        {"1.2.3-alpha-beta.0+sha-5114f85", {1, 2, 3, "alpha-beta.0", "sha-5114f85"}},
        {"1.0.0-0a.x", {1, 0, 0, "0a.x", ""}},
        {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        const auto version = parse_semver(c.text);
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(*version, c.expected) << c.text;
        EXPECT_EQ(framework::to_string(*version), c.text) << "round trip of " << c.text;
    }
}

TEST(SemVer, MalformedFormsAreRefused) {
    const std::string_view cases[] = {
        "",
        "1",
        "1.0",
        "1.0.0.0",
        "01.0.0",  // leading zero in a number
        "1.00.0",
        "1.0.0-",       // empty pre-release
        "1.0.0+",       // empty build metadata
        "1.0.0-rc..1",  // empty identifier
        "1.0.0-01",     // numeric pre-release identifier with a leading zero
        "1.0.0-rc_1",   // character outside [0-9A-Za-z-]
        "1.0.0+a+b",    // a second "+"
        "1.0.0-+b",     // empty pre-release before build metadata
        "v1.0.0",
        " 1.0.0",
        "1.0.0 ",
        "1.-1.0",
        "18446744073709551616.0.0",  // does not fit 64 bits
    };
    for (std::string_view text : cases) {
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    }
}

}  // namespace
