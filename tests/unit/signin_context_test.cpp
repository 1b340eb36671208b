#include "signin/signin_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signin/signin_error.hpp"
#include "signin/signin_log.hpp"
#include "signin_test_support.hpp"

namespace solvane::signin {
namespace {

using test_support::ScopedEnv;
using test_support::StderrCapture;

TEST(SharedSigninEnabled, IsOffOnlyForATrimmedZero) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, true},
        {"empty", "", true},
        {"one", "1", true},
        {"double zero", "00", true},
        {"false", "false", true},
        {"no", "no", true},
        {"zero and a letter", "0a", true},
        {"not UTF-8", std::string("0\xFF"), true},
        {"zero", "0", false},
        {"zero with spaces", "  0 ", false},
        {"zero with a line feed", "0\n", false},
        {"zero in Unicode white space",
         "\xE2\x80\x83"
         "0\xC2\x85",
         false},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("ORMEL_SHARED_SIGNIN", c.value);
        EXPECT_EQ(shared_signin_enabled(), c.enabled) << c.name;
    }
}

TEST(SigninErrorWord, IsTheFixedWordOfEachError) {
    const std::vector<std::pair<SigninError, std::string>> cases = {
        {SigninError::busy, "busy"},
        {SigninError::refused, "refused"},
        {SigninError::no_vault, "no-vault"},
        {SigninError::bad_token, "bad-token"},
        {SigninError::bad_ticket, "bad-ticket"},
        {SigninError::unavailable, "unavailable"},
        {SigninError::bad_reply, "bad-reply"},
    };
    for (const auto& [error, word] : cases) {
        EXPECT_EQ(signin_error_word(error), word);
    }
}

TEST(SigninErrorMapping, TurnsLowerFailuresIntoSigninErrors) {
    EXPECT_EQ(to_signin_error(LockError{LockErrorKind::io, "Permission denied"}),
              SigninError::busy);
    EXPECT_EQ(to_signin_error(LockError{LockErrorKind::busy, {}}), SigninError::busy);
    EXPECT_EQ(to_signin_error(ReplyError::refused), SigninError::refused);
    EXPECT_EQ(to_signin_error(ReplyError::unavailable), SigninError::unavailable);
    EXPECT_EQ(to_signin_error(ReplyError::bad_reply), SigninError::bad_reply);
}

TEST(SigninLog, WritesOnePrefixedLineToStandardError) {
    StderrCapture capture;
    signin_log("forget: no record");
    signin_log("start: shared session \xE2\x86\x92 ticket hand-off");
    EXPECT_EQ(capture.text(),
              "[ormel-signin] forget: no record\n"
              "[ormel-signin] start: shared session \xE2\x86\x92 ticket hand-off\n");
}

TEST(SigninContext, IsAssembledFromTheSharedPieces) {
    ScopedEnv env;
    env.set("ORMEL_SIGNIN_DIR", "/some/signin/dir");
    const SigninSettings given_settings{.service = "example.platform.signin",
                                        .base_address = "https://home.example",
                                        .trusted_certificate = "PEM"};
    const auto built = make_signin_context(given_settings);
    ASSERT_TRUE(built);
    const auto& context = *built;
    EXPECT_EQ(context.service, "example.platform.signin");
    EXPECT_EQ(context.user, "shared");
    EXPECT_EQ(context.dir, "/some/signin/dir");
    EXPECT_EQ(context.lock_timeout, std::chrono::seconds(3));
    EXPECT_EQ(context.store, &platform::system_credential_store());

    const auto& settings = context.client.settings();
    EXPECT_EQ(settings.base_address, "https://home.example");
    EXPECT_EQ(settings.trusted_certificate, "PEM");
    EXPECT_EQ(settings.connect_timeout, std::chrono::seconds(4));
    EXPECT_EQ(settings.total_timeout, std::chrono::seconds(8));
    EXPECT_EQ(settings.user_agent, "OrmelDesktop-Signin/0.1.0");

    const auto given = make_signin_context(given_settings, "/given");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->dir, "/given");
}

TEST(ClientSettings, AreTheStandardOrTheFallbackValues) {
    struct Case {
        const char* name;
        ClientSettings settings;
        std::optional<std::chrono::milliseconds> connect_timeout;
        std::chrono::milliseconds total_timeout;
        std::optional<std::string> user_agent;
    };
    const std::vector<Case> cases = {
        {"standard", standard_client_settings("https://home.example:8443", "PEM"),
         std::chrono::milliseconds(4000), std::chrono::milliseconds(8000),
         "OrmelDesktop-Signin/0.1.0"},
        {"fallback", fallback_client_settings("https://home.example:8443", "PEM"), std::nullopt,
         std::chrono::milliseconds(30000), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.base_address, "https://home.example:8443") << c.name;
        EXPECT_EQ(c.settings.trusted_certificate, "PEM") << c.name;
        EXPECT_EQ(c.settings.connect_timeout, c.connect_timeout) << c.name;
        EXPECT_EQ(c.settings.total_timeout, c.total_timeout) << c.name;
        EXPECT_EQ(c.settings.user_agent, c.user_agent) << c.name;
    }
}

}  // namespace
}  // namespace solvane::signin
