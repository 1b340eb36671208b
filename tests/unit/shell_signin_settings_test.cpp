// The sign-in library works from this program's build settings. The expected values come from
// the build's configuration (see tests/src.cmake), not from the header the program reads.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "shell_signin/signin_settings.hpp"

namespace solvane::shell::shell_signin {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ProgramSigninSettings, AreTheConfiguredServiceHomeHostAndCertificate) {
    const auto settings = program_signin_settings();
    EXPECT_EQ(settings.service, EXPECTED_SIGNIN_SERVICE);
    EXPECT_EQ(settings.base_address, EXPECTED_SIGNIN_BASE_ADDRESS);
    const std::string certificate_file = EXPECTED_SIGNIN_CERTIFICATE_FILE;
    if (certificate_file.empty()) {
        EXPECT_EQ(settings.trusted_certificate, "") << "only test builds trust a certificate";
    } else {
        const std::string certificate = file_text(certificate_file);
        ASSERT_TRUE(certificate.starts_with("-----BEGIN CERTIFICATE-----")) << certificate_file;
        EXPECT_EQ(settings.trusted_certificate, certificate);
    }
}

}  // namespace
}  // namespace solvane::shell::shell_signin
