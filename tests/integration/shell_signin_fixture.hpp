/*
 * Gives a sign-in test a fresh state and, at the end, searches everything it wrote to standard
 * error for the listed secrets. SetUp builds settings_ from the running test's name and the fake
 * server's address, points the environment at dir_, empties the vault entry and starts the capture
 * last. A test then seeds a record or a lock file, runs the code under test and reads back log(),
 * stored() and requests_to(). log() hands out standard error piece by piece but also adds the
 * pieces to captured_, so TearDown can search the whole.
 */
#pragma once
// A fixture for the shell's sign-in tests: the fake platform server, a credential-store service
// of the test's own in the real Secret Service, a sign-in directory of its own, and standard
// error captured for the whole test and checked for every secret the test handed out.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_server.hpp"
#include "signin/credential_entry.hpp"
#include "signin/shared_record.hpp"
#include "signin/signin_context.hpp"
#include "signin/signout_marker.hpp"
#include "signin_test_support.hpp"

namespace solvane::shell::shell_signin::test {

namespace support = signin::test_support;

// The secrets the tests hand out. None of them may ever appear on standard error.
inline const std::string access_token = "access-TOKEN-7c1f0d2e9a";
inline const std::string ticket_text = "ticket-TEXT-5e8b3a61c4d2";
inline const std::string new_ticket_text = "ticket-NEXT-0a9b8c7d6e5f";
inline const std::string user_id = "user-ID-4f2a91";
inline const std::string stored_user_id = "user-STORED-8d3c";
inline const std::string refresh_text = "refresh-TOKEN-9b7e5c3a1f";
inline const std::string stored_refresh_text = "refresh-STORED-2d4f6a8c0e";
inline const std::string renewed_access_text = "access-RENEWED-1e3c5a7b9d";
inline const std::string renewed_refresh_text = "refresh-RENEWED-6f4d2b0a8c";
// The parentheses matter: with braces this would be the two-character string "AU", not 65 times
// 'U'.
inline const std::string long_user_id(65, 'U');

// check_no_secret searches for exactly these values, so a secret added above is guarded only once
// it is listed here too.
inline std::vector<std::string> handed_out_secrets() {
    return {access_token,         ticket_text,  new_ticket_text,     user_id,
            stored_user_id,       refresh_text, stored_refresh_text, renewed_access_text,
            renewed_refresh_text, long_user_id};
}

// {"<key>": "<value>"}, as the shell writes a request body of one member.
inline std::string one_member_body(const std::string& key, const std::string& value) {
    // The doubled braces make an object of one pair, and dump() without an indent writes no white
    // space: "ticket" and "abc" give {"ticket":"abc"}. Tests compare request bodies with this
    // text, so the spacing counts.
    return nlohmann::json{{key, value}}.dump();
}

// {"ticket": ...}
inline std::string ticket_reply(const std::string& ticket) {
    return one_member_body("ticket", ticket);
}
// {"user":{"id":...},"token":...,"refreshToken":...}
inline std::string session_reply(const std::string& user, const std::string& refresh) {
    return nlohmann::json{
        {"user", {{"id", user}}}, {"token", "session-access"}, {"refreshToken", refresh}}
        .dump();
}

// GoogleTest builds a new object for each test, so the folder path, settings and captured text
// start afresh. server_ is used from static helpers and is therefore shared between tests.
class ShellSigninTest : public solvane::testing::FakeServerSuite {
protected:
    void SetUp() override {
        FakeServerSuite::SetUp();
        // A fatal failure or skip in the base SetUp ends that function alone, so it is checked
        // again here. TearDown still runs after this return and finds an empty service name and no
        // capture.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        settings_ =
            signin::SigninSettings{.service = support::unique_service(info->name()),
                                   .base_address = server_->base_url(),
                                   .trusted_certificate = support::trusted_test_certificate()};
        env_.set("ORMEL_SIGNIN_DIR", dir_.string());
        // SwitchedOffItTouchesNothing sets this variable to "0" to turn the shared sign-in off;
        // passing no value here keeps the caller's environment from deciding the result.
        env_.set("ORMEL_SHARED_SIGNIN", std::nullopt);
        // Nothing has been stored yet, so an absent entry must count as an answer; a failed read
        // stops the test with the hint below.
        auto reachable = platform::system_credential_store().read({settings_.service, "shared"});
        ASSERT_TRUE(reachable) << "no Secret Service answers (" << reachable.error().text
                               << "); run the tests under tools/test-session.sh";
        ASSERT_TRUE(signin::vault_delete(id()));
        // This value belongs to the process, not to the fixture, and would otherwise carry over
        // from an earlier test.
        signin::last_seen_signout.store(0);
        capture_.emplace();
    }

    void TearDown() override {
        // The name is empty when SetUp returned early, and then there is no entry to remove.
        if (!settings_.service.empty()) {
            static_cast<void>(signin::vault_delete(id()));
        }
        const std::string rest = log();
        check_no_secret(captured_ + rest);
    }

    // What the code wrote to standard error since the last call.
    std::string log() {
        // There is no capture when SetUp stopped before its last step.
        if (!capture_) {
            return {};
        }
        // The text has to be taken first, because emplace() destroys the running capture before it
        // starts the next one.
        std::string text = capture_->text();
        capture_.emplace();
        captured_ += text;
        return text;
    }

    static void check_no_secret(const std::string& text) {
        for (const auto& secret : handed_out_secrets()) {
            EXPECT_EQ(text.find(secret), std::string::npos) << "standard error carries a secret:\n"
                                                            << text;
        }
    }

    signin::VaultEntryId id() const { return signin::vault_entry_id(settings_.service); }

    // The small default for updated_at lets a renewal show as a later time. The assertions return
    // from this helper alone, so a calling test goes on after a failure here.
    void store_record(const std::string& user, const std::string& refresh,
                      std::int64_t updated_at = 1000) {
        const auto record = signin::SharedRecord::create(user, refresh, updated_at);
        ASSERT_TRUE(record);
        ASSERT_TRUE(signin::vault_write(id(), record->to_json()));
    }
    // A failed load and an absent record both come back as nullopt.
    std::optional<signin::SharedRecord> stored() const {
        auto loaded = signin::load_shared_record(id());
        return loaded ? *loaded : std::nullopt;
    }

    // A lock file as another program holding the lock leaves it.
    void hold_lock_elsewhere() const {
        // dir_ is just a path until something creates the folder.
        std::filesystem::create_directories(dir_);
        support::write_file(lock_file(), "999999\n");
    }
    std::filesystem::path lock_file() const { return dir_ / "device.lock"; }
    std::filesystem::path marker() const { return dir_ / "signed-out-at"; }

    // The requests the server saw to `path`.
    static std::vector<nlohmann::json> requests_to(const std::string& path) {
        std::vector<nlohmann::json> found;
        for (const auto& request : server_->requests()) {
            if (request.at("path") == path) {
                found.push_back(request);
            }
        }
        return found;
    }
    // Compares names with exact case and returns the first match; a header that was not sent gives
    // nullopt, which tests use to show its absence.
    static std::optional<std::string> header(const nlohmann::json& request,
                                             const std::string& name) {
        for (const auto& pair : request.at("headers")) {
            if (pair.at(0).get<std::string>() == name) {
                return pair.at(1).get<std::string>();
            }
        }
        return std::nullopt;
    }

    support::TempDir temp_;
    // Built from temp_, which must stay declared above it, since members are initialised in the
    // order of declaration.
    std::filesystem::path dir_ = temp_.path() / "signin";
    support::ScopedEnv env_;
    signin::SigninSettings settings_;

private:
    std::optional<support::StderrCapture> capture_;
    std::string captured_;
};

}  // namespace solvane::shell::shell_signin::test
