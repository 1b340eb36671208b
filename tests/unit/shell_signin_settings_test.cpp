// The sign-in library works from this program's build settings.

#include <gtest/gtest.h>

#include <string>

#include "signin/signin_settings.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::shell::signin {
namespace {

TEST(ProgramSigninSettings, AreTheBuildSettings) {
    const auto settings = program_signin_settings();
    EXPECT_EQ(settings.service, build::signin_service);
    EXPECT_EQ(settings.base_address, "https://" + std::string(build::home_host));
    EXPECT_EQ(settings.trusted_certificate, build::trusted_test_certificate);
}

}  // namespace
}  // namespace solvane::shell::signin
