// The sign-in commands' blocking work and the state query, with the real Secret Service, the
// fake platform server over HTTPS and a real sign-in directory. Run under tools/test-session.sh.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "dispatch.hpp"
#include "framework/detail/app_state.hpp"
#include "shell_signin/signin_commands.hpp"
#include "shell_signin_fixture.hpp"

namespace solvane::shell::shell_signin::test {
namespace {

using namespace std::chrono_literals;
using solvane::testing::ScriptedReply;

// Runs the blocking tasks behind the sign-in commands against a scripted server, a real store and
// a real lock directory. Mint trades an access token for a ticket and the ticket for a session;
// share starts from a ticket it is given; both end by writing the shared record. Forget removes
// that record, and the state query just reads it. Tests script the replies first, run a task, then
// compare its answer word, its log line, the stored record and the requests sent. The last suite
// sends the same commands through the dispatcher.
class SigninCommandsTest : public ShellSigninTest {
protected:
    // The server belongs to the whole suite, which is why these helpers can be static. Replies
    // must be scripted before the task that consumes them starts.
    static void script_ticket(int status, const std::string& body) {
        server_->script({"POST", "/api/sso/ticket", status, body});
    }
    static void script_session(int status, const std::string& body) {
        server_->script({"POST", "/api/sso/client-session", status, body});
    }
    static void script_good_exchange() {
        script_ticket(200, ticket_reply(ticket_text));
        script_session(200, session_reply(user_id, refresh_text));
    }
};

// Folds success and failure into one string, so a test compares a single value: a true answer
// becomes "true", and a busy error becomes "busy".
std::string outcome_text(const TaskOutcome& outcome) {
    auto reply = task_reply(outcome);
    return reply ? reply->dump() : reply.error();
}

TEST_F(SigninCommandsTest, MintStoresTheSessionOfTheTicketAndSendsTheTokenExactly) {
    script_good_exchange();
    // White space around a token that is not blank is passed on unchanged. Blankness is judged on
    // the trimmed text, but the trimmed text is not what is sent.
    const std::string spaced = "  " + access_token + " ";
    EXPECT_EQ(outcome_text(mint_signin_task(settings_, spaced, dir_)), "true");
    EXPECT_EQ(log(), "[ormel-signin] mint: shared record written\n");

    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user_id(), user_id);
    EXPECT_EQ(record->refresh_token(), refresh_text);
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    const auto tickets = requests_to("/api/sso/ticket");
    ASSERT_EQ(tickets.size(), 1u);
    const auto authorization = header(tickets[0], "Authorization");
    ASSERT_TRUE(authorization);
    // Not trimmed: the two leading spaces follow "Bearer ".
    EXPECT_TRUE(authorization->starts_with("Bearer   " + access_token)) << *authorization;
    const auto sessions = requests_to("/api/sso/client-session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].at("body"), one_member_body("ticket", ticket_text));
}

TEST_F(SigninCommandsTest, MintAndShareRefuseABlankArgumentWithoutLockOrRequest) {
    std::string expected;
    // The last argument consists of non-ASCII bytes and must count as blank too, so a check for
    // ASCII white space alone would not pass.
    for (const std::string blank : {"", "   ", "\t\n", "\xE3\x80\x80"}) {
        EXPECT_EQ(outcome_text(mint_signin_task(settings_, blank, dir_)), "bad-token");
        EXPECT_EQ(outcome_text(adopt_signin_task(settings_, blank, dir_)), "bad-ticket");
        expected += "[ormel-signin] mint: bad-token\n[ormel-signin] adopt: bad-ticket\n";
    }
    EXPECT_EQ(log(), expected);
    // The sign-in directory is created on the way to the lock, so its absence shows that the
    // argument was refused before any locking.
    EXPECT_FALSE(std::filesystem::exists(dir_)) << "no lock was taken";
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SigninCommandsTest, AFailedMintOrShareKeepsTheEarlierRecord) {
    struct Case {
        const char* what;
        // True starts from a given ticket and runs adopt, so such rows leave the ticket reply
        // empty; false runs mint.
        bool share;
        ScriptedReply ticket;
        ScriptedReply session;
        const char* word;
    };
    // A refusal by status gives "refused" for 401 and 403, and "unavailable" for 500. A reply that
    // cannot be used gives "bad-reply". In the two "no-vault" rows the server answers with a
    // session, but its user id or refresh token cannot become a record.
    const Case cases[] = {
        {"ticket refused", false, {"POST", "/api/sso/ticket", 401, "{}"}, {}, "refused"},
        {"ticket forbidden", false, {"POST", "/api/sso/ticket", 403, "{}"}, {}, "refused"},
        {"ticket server error", false, {"POST", "/api/sso/ticket", 500, "{}"}, {}, "unavailable"},
        {"ticket too short",
         false,
         {"POST", "/api/sso/ticket", 200, ticket_reply("short")},
         {},
         "bad-reply"},
        {"session refused",
         false,
         {"POST", "/api/sso/ticket", 200, ticket_reply(ticket_text)},
         {"POST", "/api/sso/client-session", 403, "{}"},
         "refused"},
        {"user id of 65 bytes",
         false,
         {"POST", "/api/sso/ticket", 200, ticket_reply(ticket_text)},
         {"POST", "/api/sso/client-session", 200, session_reply(long_user_id, refresh_text)},
         "no-vault"},
        {"refresh token outside the alphabet",
         true,
         {},
         {"POST", "/api/sso/client-session", 200, session_reply(user_id, "has space in it!!!")},
         "no-vault"},
        {"share refused", true, {}, {"POST", "/api/sso/client-session", 401, "{}"}, "refused"},
        {"share not JSON",
         true,
         {},
         {"POST", "/api/sso/client-session", 200, "<html>"},
         "bad-reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row left on the server. A reply that was scripted but not
        // consumed could otherwise answer this row's request.
        server_->reset();
        store_record(stored_user_id, stored_refresh_text);
        const auto before = stored();
        // An empty path marks a reply the row does not expect to need, such as the session reply
        // after a refused ticket.
        if (!c.ticket.path.empty()) {
            server_->script(c.ticket);
        }
        if (!c.session.path.empty()) {
            server_->script(c.session);
        }
        const auto outcome = c.share ? adopt_signin_task(settings_, ticket_text, dir_)
                                     : mint_signin_task(settings_, access_token, dir_);
        EXPECT_EQ(outcome_text(outcome), c.word);
        EXPECT_EQ(log(), std::string("[ormel-signin] ") + (c.share ? "adopt: " : "mint: ") +
                             c.word + "\n");
        // The record written before the attempt must be equal in full afterwards: a failed
        // exchange may neither clear it nor replace part of it.
        EXPECT_EQ(stored(), before) << "the earlier record stays";
        EXPECT_FALSE(std::filesystem::exists(lock_file()));
    }
}

TEST_F(SigninCommandsTest, ShareSendsTheTicketAsReceivedAndStoresItsSession) {
    script_session(200, session_reply(user_id, refresh_text));
    // Unlike the header value in the mint test, the ticket travels inside a JSON string, so the
    // white space at both ends can be compared exactly.
    const std::string spaced = " " + ticket_text + "\t";
    EXPECT_EQ(outcome_text(adopt_signin_task(settings_, spaced, dir_)), "true");
    EXPECT_EQ(log(), "[ormel-signin] adopt: shared record written\n");
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->user_id(), user_id);
    EXPECT_TRUE(requests_to("/api/sso/ticket").empty());
    const auto sessions = requests_to("/api/sso/client-session");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].at("body"), one_member_body("ticket", spaced));
}

TEST_F(SigninCommandsTest, ABusyLockGivesBusyAndLeavesEverything) {
    store_record(stored_user_id, stored_refresh_text);
    // The server is ready to complete the exchange, so the empty request list below shows that the
    // lock stopped the work and not a missing reply.
    script_good_exchange();
    hold_lock_elsewhere();
    const auto before = stored();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome_text(mint_signin_task(settings_, access_token, dir_)), "busy");
    // Giving up at once would also say "busy", so the elapsed time is what shows that the task
    // waited for the lock.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3s) << "it waited for the time-out";
    EXPECT_EQ(outcome_text(forget_signin_task(settings_, dir_)), "busy");
    EXPECT_EQ(log(), "[ormel-signin] mint: busy\n[ormel-signin] forget: busy\n");
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(server_->requests().empty());
    // A lock that timed out must not be removed or rewritten, as it still belongs to its holder.
    // The content is compared because a file taken over would still exist.
    EXPECT_EQ(support::read_file(lock_file()), "999999\n") << "the other holder's lock stays";
    EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST_F(SigninCommandsTest, ForgetRemovesTheRecordOrSaysThereWasNone) {
    server_->script({"POST", "/api/auth/logout", 200, "{}"});
    store_record(stored_user_id, stored_refresh_text);
    EXPECT_EQ(outcome_text(forget_signin_task(settings_, dir_)), "true");
    EXPECT_EQ(log(), "[ormel-signin] forget: record removed\n");
    EXPECT_FALSE(stored());
    EXPECT_EQ(requests_to("/api/auth/logout").size(), 1u);
    const auto first = signin::read_signed_out_at(dir_);
    EXPECT_GT(first, 0);

    EXPECT_EQ(outcome_text(forget_signin_task(settings_, dir_)), "false");
    // Just the new line is expected, so reading the log also empties it: the "record removed" line
    // was taken by the earlier call.
    EXPECT_EQ(log(), "[ormel-signin] forget: no record\n");
    EXPECT_EQ(requests_to("/api/auth/logout").size(), 1u) << "nothing to log out";
    EXPECT_GT(signin::read_signed_out_at(dir_), first) << "the marker is stamped all the same";
}

TEST_F(SigninCommandsTest, StateReadsOnlyTheStore) {
    EXPECT_FALSE(signin_state(settings_)) << "nothing stored";
    store_record(stored_user_id, stored_refresh_text);
    EXPECT_TRUE(signin_state(settings_));

    // Another program holds the lock: the state answers from the store, long before a lock
    // time-out could have run out, and leaves the lock file alone.
    hold_lock_elsewhere();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(signin_state(settings_));
    // Two seconds lies below the three that the busy test measures for a lock time-out, so a query
    // that waited for the lock would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(support::read_file(lock_file()), "999999\n");

    // Broken JSON, a record with another version number and an empty entry all count as signed
    // out. The query gives no error for them and logs nothing.
    for (const char* malformed :
         {"{not json", R"({"v":2,"user_id":"u","refresh_token":"x"})", ""}) {
        ASSERT_TRUE(signin::vault_write(id(), malformed));
        EXPECT_FALSE(signin_state(settings_)) << malformed;
    }

    store_record(stored_user_id, stored_refresh_text);
    // The surrounding white space is ignored, so this value counts as "0". A valid record is
    // stored first, which leaves the switch as the one reason for a false answer.
    env_.set("ORMEL_SHARED_SIGNIN", " 0\n");
    EXPECT_FALSE(signin_state(settings_)) << "the shared sign-in is off";
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(log(), "");
}

// Covers the forms an outcome can take without a server or store. An empty outcome means the task
// gave no answer, and is reported as "worker"; an error is reported by its own word.
TEST(SigninTaskReply, WordsAndWorker) {
    EXPECT_EQ(outcome_text(SigninAnswer(true)), "true");
    EXPECT_EQ(outcome_text(SigninAnswer(false)), "false");
    EXPECT_EQ(outcome_text(std::nullopt), "worker");
    EXPECT_EQ(outcome_text(SigninAnswer(std::unexpected(SigninError::no_vault))), "no-vault");
}

// The asynchronous side through the dispatcher, on an application whose event loop does not
// run: its pools are real.
class SigninCommandsDispatched : public ShellSigninTest {
protected:
    // Sends one command and waits for its reply, which may come from a pool thread; the promise
    // carries it back to this one. Taking the future after dispatching is fine, since the promise
    // keeps a value set earlier. The third argument is left empty, so the call has no calling
    // window.
    framework::CommandReply dispatch(const std::string& command, nlohmann::json args = {}) {
        std::promise<framework::CommandReply> reply;
        framework::CommandCall call(
            command, std::move(args), std::nullopt, app_,
            [&reply](framework::CommandReply given) { reply.set_value(std::move(given)); });
        EXPECT_TRUE(dispatch_command(call));
        auto future = reply.get_future();
        EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
        return future.get();
    }

    const framework::ShellHandle app_{std::make_shared<framework::detail::AppState>()};
};

// With the switch off the command answers before it locks, logs or stamps the marker. The task
// called directly, by contrast, stamps the marker even when there is no record.
TEST_F(SigninCommandsDispatched, ForgetWithTheSharedSigninOffAnswersFalseAndDoesNothing) {
    env_.set("ORMEL_SHARED_SIGNIN", "0");
    auto reply = dispatch("ormel_signin_forget");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, false);
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(std::filesystem::exists(dir_));
}

TEST_F(SigninCommandsDispatched, CommandsOfTheMainPanelWindowNeedACallingWindow) {
    for (const char* command : {"ormel_signin_mint", "ormel_signin_share", "ormel_signin_state",
                                "ormel_signin_forget_here"}) {
        // Both arguments are supplied to every command, so a missing argument cannot be the reason
        // for the refusal.
        auto reply = dispatch(command, {{"access", access_token}, {"ticket", ticket_text}});
        ASSERT_FALSE(reply) << command;
        // The refusal must be a message that names the command, and not the bare word "no".
        EXPECT_NE(reply.error(), "no") << command;
        EXPECT_NE(reply.error().find(command), std::string::npos) << reply.error();
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace solvane::shell::shell_signin::test
