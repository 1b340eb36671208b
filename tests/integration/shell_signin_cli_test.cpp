// The command-line sign-in flags: their answers with the real Secret Service, the fake platform
// server and a real sign-in directory, and the program itself answering on its console streams.
// Run under tools/test-session.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.hpp"
#include "shell_signin/signin_flags.hpp"
#include "shell_signin_fixture.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::shell::shell_signin::test {
namespace {

using Stream = FlagAnswer::Stream;

// Checks the answers of the sign-in flags at two levels. The first suite calls the flag handler in
// this process with the fixture's settings, store entry and fake server, and compares stream, line
// and exit status. The second starts the built program and compares what it prints and returns,
// using the credential entry the program itself uses. Both suites arrange a stored record, a held
// lock or neither before asking, and the first also looks at the store, the server's requests and
// the signed-out marker afterwards.
class SigninFlagsTest : public ShellSigninTest {
protected:
    void SetUp() override {
        ShellSigninTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone. Without this
        // check the next line would go on to use a server that may not have been started.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Scripted for every test, so a sign-out that reaches the server gets an answer. Tests
        // that expect no contact check the request list instead.
        server_->script({"POST", "/api/auth/logout", 200, "{}"});
    }

    // Puts a program name in front, since the handler takes the whole argument list as a program
    // receives it. The result is empty when no argument is one of the flags.
    std::optional<FlagAnswer> answer(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "ormel-solvane");
        return answer_signin_flags(arguments, settings_);
    }
};

void expect_answer(const std::optional<FlagAnswer>& answer, Stream stream, const std::string& line,
                   int status) {
    // The assertion leaves this helper alone, before the empty answer is dereferenced; the calling
    // test carries on with its next step.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->stream, stream);
    EXPECT_EQ(answer->line, line);
    EXPECT_EQ(answer->exit_status, status);
}

TEST_F(SigninFlagsTest, TheStateQuerySaysWhetherARecordLoads) {
    expect_answer(answer({"--ormel-signin-state"}), Stream::output, "shared sign-in: signed out\n",
                  0);
    store_record(stored_user_id, stored_refresh_text);
    expect_answer(answer({"--ormel-signin-state"}), Stream::output, "shared sign-in: signed in\n",
                  0);
    // The switch is not consulted.
    env_.set("ORMEL_SHARED_SIGNIN", "0");
    expect_answer(answer({"https://localhost/", "--ormel-signin-state"}), Stream::output,
                  "shared sign-in: signed in\n", 0);
    // "[1]" is valid JSON but no record. The state must depend on whether a record loads, not on
    // whether the entry exists.
    ASSERT_TRUE(signin::vault_write(id(), "[1]"));
    expect_answer(answer({"--ormel-signin-state"}), Stream::output, "shared sign-in: signed out\n",
                  0);
    EXPECT_FALSE(std::filesystem::exists(dir_)) << "no lock, no marker";
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(log(), "");
}

// Both orders are tried because the choice must not depend on which flag comes first: the query,
// which changes nothing, wins over the sign-out.
TEST_F(SigninFlagsTest, WithBothFlagsOnlyTheStateRuns) {
    store_record(stored_user_id, stored_refresh_text);
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"--ormel-signout", "--ormel-signin-state"},
                                               {"--ormel-signin-state", "--ormel-signout"}}) {
        expect_answer(answer(arguments), Stream::output, "shared sign-in: signed in\n", 0);
    }
    EXPECT_TRUE(stored()) << "the record stays";
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SigninFlagsTest, TheSignOutSaysWhatItRemovedAndStampsTheMarker) {
    store_record(stored_user_id, stored_refresh_text);
    // Turning the shared sign-in off does not block this flag: the record is still removed and the
    // server still told.
    env_.set("ORMEL_SHARED_SIGNIN", "0");
    expect_answer(answer({"--ormel-signout"}), Stream::output,
                  "shared sign-in: signed out (record removed)\n", 0);
    EXPECT_FALSE(stored());
    EXPECT_EQ(requests_to("/api/auth/logout").size(), 1u);
    const auto first = signin::read_signed_out_at(dir_);
    EXPECT_GT(first, 0);

    expect_answer(answer({"x", "--ormel-signout"}), Stream::output,
                  "shared sign-in: signed out (no record)\n", 0);
    // The marker moves forward even when there was nothing to remove, and must be strictly later
    // than the first stamp however quickly the second sign-out follows.
    EXPECT_GT(signin::read_signed_out_at(dir_), first);
    // Still one request in total: without a record there is no session to end, so the second
    // sign-out does not contact the server.
    EXPECT_EQ(requests_to("/api/auth/logout").size(), 1u);
}

TEST_F(SigninFlagsTest, ABusySignOutFailsOnStandardErrorWithStatus2) {
    store_record(stored_user_id, stored_refresh_text);
    // With the lock held by someone else, the sign-out must give up before it touches the store or
    // the server, so the record and the empty request list are checked as well as the message.
    hold_lock_elsewhere();
    expect_answer(answer({"--ormel-signout"}), Stream::error,
                  "shared sign-in: sign-out failed (busy)\n", 2);
    EXPECT_TRUE(stored());
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SigninFlagsTest, OnlyWholeExactArgumentsAreFlags) {
    store_record(stored_user_id, stored_refresh_text);
    // Near misses by letter case, an attached value, missing dashes and surrounding spaces. Each
    // must give no answer at all, since a loose match on the sign-out would delete the record.
    for (const char* near : {"--ORMEL-SIGNOUT", "--Ormel-signin-state", "--ormel-signout=1",
                             "--ormel-signin-state=yes", "-ormel-signout", "ormel-signout",
                             " --ormel-signout", "--ormel-signout "}) {
        EXPECT_FALSE(answer({near})) << near;
    }
    EXPECT_FALSE(answer({}));
    EXPECT_TRUE(stored());
    EXPECT_TRUE(server_->requests().empty());
}

// The program itself: the line on its stream, the exit status, and nothing else printed. It
// uses the build's own credential-store entry, which the end-to-end tests share, so this suite
// runs when none of them does.
class SigninFlagsProgramTest : public ShellSigninTest {
protected:
    void SetUp() override {
        ShellSigninTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The entry outlives a test run, so a record left by an earlier one would turn the "no
        // record" rows into "signed in".
        ASSERT_TRUE(signin::vault_delete(program_id()));
    }
    // GoogleTest calls this even after a skipped or failed SetUp. The result of the delete is
    // dropped on purpose, so that cleaning up cannot fail a test that passed.
    void TearDown() override {
        static_cast<void>(signin::vault_delete(program_id()));
        ShellSigninTest::TearDown();
    }
    // Names the entry from the build's service name and not from the fixture's id(), because the
    // started program looks there and knows nothing of the fixture's settings.
    static signin::VaultEntryId program_id() {
        return signin::vault_entry_id(std::string(build::signin_service));
    }
    // Captures the two streams separately, so that a line on the wrong one is noticed. If the
    // program cannot be run, the failure is recorded and an empty outcome is returned for the
    // caller to compare.
    static platform::ProcessOutcome run_program(std::vector<std::string> arguments) {
        auto outcome = platform::run_and_wait(
            platform::ProcessSpec{.program = SOLVANE_BINARY_DIR "/ormel-solvane",
                                  .arguments = std::move(arguments),
                                  .output = platform::StreamMode::capture,
                                  .error = platform::StreamMode::capture});
        EXPECT_TRUE(outcome);
        return outcome.value_or(platform::ProcessOutcome{});
    }
};

TEST_F(SigninFlagsProgramTest, AnswersOnItsConsoleStreamsAndExits) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool record;
        bool lock_held;
        std::string output;
        std::string error;
        int status;
    };
    const Case cases[] = {
        {"state, no record",
         {"--ormel-signin-state"},
         false,
         false,
         "shared sign-in: signed out\n",
         "",
         0},
        {"state, a record",
         {"https://localhost/", "--ormel-signin-state"},
         true,
         false,
         "shared sign-in: signed in\n",
         "",
         0},
        {"both flags",
         {"--ormel-signout", "--ormel-signin-state"},
         true,
         false,
         "shared sign-in: signed in\n",
         "",
         0},
        {"sign-out, no record",
         {"--ormel-signout"},
         false,
         false,
         "shared sign-in: signed out (no record)\n",
         "",
         0},
        {"sign-out, lock held elsewhere",
         {"--ormel-signout"},
         true,
         true,
         "",
         "shared sign-in: sign-out failed (busy)\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the marker and any lock file of the row before. This must come before
        // hold_lock_elsewhere below, or it would delete the lock that the row needs.
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(signin::vault_delete(program_id()));
        // The record is written straight to the program's entry, as the fixture's store_record is
        // used with the fixture's own entry.
        if (c.record) {
            const auto record = signin::SharedRecord::create(stored_user_id, stored_refresh_text);
            ASSERT_TRUE(signin::vault_write(program_id(), record->to_json()));
        }
        if (c.lock_held) {
            hold_lock_elsewhere();
        }
        const auto outcome = run_program(c.arguments);
        EXPECT_EQ(outcome.exit_code, c.status);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.error, c.error);
        // Both streams are joined so that one search covers everything the program printed, error
        // text included.
        check_no_secret(outcome.output + outcome.error);
    }
}

}  // namespace
}  // namespace solvane::shell::shell_signin::test
