// The start-up sign-in policy with the real Secret Service, the fake platform server over HTTPS
// and a real sign-in directory. Run under tools/test-session.sh.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell_signin/startup_policy.hpp"
#include "shell_signin_fixture.hpp"
#include "signin/handoff.hpp"

namespace solvane::shell::shell_signin::test {
namespace {

using namespace std::chrono_literals;
using solvane::testing::ScriptedReply;

const std::string start_address = "https://localhost/app/solvane?standalone=1&sv=1.0.0.2";
// Compared with the whole of log(), so one extra line on standard error fails the test too.
const std::string hand_off_line = "[ormel-signin] start: shared session \u2192 ticket hand-off\n";

std::string refresh_reply(const std::string& token, const std::string& refresh) {
    return nlohmann::json{{"token", token}, {"refreshToken", refresh}}.dump();
}

class StartupPolicyTest : public ShellSigninTest {
protected:
    std::string hand_off_address(const std::string& ticket) const {
        return settings_.base_address +
               "/api/sso/session?ticket=" + signin::percent_encode(ticket) +
               "&next=%2Fapp%2Fsolvane%3Fstandalone%3D1%26sv%3D1.0.0.2";
    }
};

TEST_F(StartupPolicyTest, RenewsTheStoredSigninAndHandsItToThePanel) {
    store_record(stored_user_id, stored_refresh_text);
    server_->script({"POST", "/api/auth/refresh", 200,
                     refresh_reply(renewed_access_text, renewed_refresh_text)});
    server_->script({"POST", "/api/sso/ticket", 200, ticket_reply(new_ticket_text)});
    // Taken before the call and compared with "at least", since the renewal may fall within the
    // same millisecond.
    const auto before = signin::now_ms();

    EXPECT_EQ(shared_signin_startup(start_address, settings_), hand_off_address(new_ticket_text));
    EXPECT_EQ(log(), hand_off_line);

    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user_id(), stored_user_id) << "the user id stays";
    EXPECT_EQ(record->refresh_token(), renewed_refresh_text);
    EXPECT_GE(record->updated_at(), before);
    // The lock file must be gone again after a successful run, or the next start would find the
    // lock busy.
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    const auto refreshes = requests_to("/api/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // The refresh is authorised by the stored token in its body alone. The ticket request below
    // carries the renewed access token, which shows that the refresh came first and that its reply
    // was used.
    EXPECT_EQ(refreshes[0].at("body"), one_member_body("refreshToken", stored_refresh_text));
    EXPECT_FALSE(header(refreshes[0], "Authorization"));
    const auto tickets = requests_to("/api/sso/ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(header(tickets[0], "Authorization"), "Bearer " + renewed_access_text);
}

TEST_F(StartupPolicyTest, TheHandOffCarriesTheStartAddressesPathOnly) {
    // One record and one pair of scripted replies serve both calls below; the second call starts
    // from the record that the first one renewed.
    store_record(stored_user_id, stored_refresh_text);
    server_->script({"POST", "/api/auth/refresh", 200,
                     refresh_reply(renewed_access_text, renewed_refresh_text)});
    server_->script({"POST", "/api/sso/ticket", 200, ticket_reply(new_ticket_text)});
    const std::string base = settings_.base_address +
                             "/api/sso/session?ticket=" + signin::percent_encode(new_ticket_text) +
                             "&next=";
    // Scheme, host and port are dropped, while query and fragment stay: "/x?a=1#f" becomes
    // "%2Fx%3Fa%3D1%23f".
    EXPECT_EQ(shared_signin_startup("https://localhost:8443/x?a=1#f", settings_),
              base + "%2Fx%3Fa%3D1%23f");
    // Browsers read a backslash in such an address as a slash, so "/\evil.example/p" would act
    // like "//evil.example/p", which names a host. The expected value decodes to
    // "/evil.example/p", with a single slash, and so remains a path.
    EXPECT_EQ(shared_signin_startup("https://localhost/\\evil.example/p", settings_),
              base + "%2Fevil.example%2Fp")
        << "a backslash never turns the next path into another host";
    log();
}

// Every way back to the panel's own sign-in, and what it leaves of the stored record.
TEST_F(StartupPolicyTest, FallsBackWithOneWordAndKeepsOrDropsTheRecord) {
    // What the stored record must look like afterwards. Both gone and none expect no record; they
    // differ in whether the case began with one.
    enum class Left { unchanged, gone, renewed, none };
    const std::string renewed = refresh_reply(renewed_access_text, renewed_refresh_text);
    struct Case {
        const char* what;
        bool record;
        std::vector<ScriptedReply> replies;
        const char* word;
        Left left;
    };
    // A 401 or 403 from either request drops the record, while a server error or a malformed
    // refresh reply counts as offline and keeps it. A well-formed reply whose token is too short
    // to be stored gives "no-vault" and leaves the old record. The last two cases fail after the
    // renewal was written, so the 502 leaves the renewed record rather than the original one.
    const std::vector<Case> cases = {
        {"no record", false, {}, "no-record", Left::none},
        {"refresh refused",
         true,
         {{"POST", "/api/auth/refresh", 401, "{}"}},
         "refused",
         Left::gone},
        {"refresh forbidden",
         true,
         {{"POST", "/api/auth/refresh", 403, "{}"}},
         "refused",
         Left::gone},
        {"refresh server error",
         true,
         {{"POST", "/api/auth/refresh", 500, "{}"}},
         "offline",
         Left::unchanged},
        {"refresh reply without refreshToken",
         true,
         {{"POST", "/api/auth/refresh", 200, R"({"token":"t"})"}},
         "offline",
         Left::unchanged},
        {"refresh reply with a number for refreshToken",
         true,
         {{"POST", "/api/auth/refresh", 200, R"({"token":"t","refreshToken":5})"}},
         "offline",
         Left::unchanged},
        {"renewed refresh token too short",
         true,
         {{"POST", "/api/auth/refresh", 200, refresh_reply("t", "short")}},
         "no-vault",
         Left::unchanged},
        {"ticket forbidden after the renewal",
         true,
         {{"POST", "/api/auth/refresh", 200, renewed}, {"POST", "/api/sso/ticket", 403, "{}"}},
         "refused",
         Left::gone},
        {"ticket server error after the renewal",
         true,
         {{"POST", "/api/auth/refresh", 200, renewed}, {"POST", "/api/sso/ticket", 502, "{}"}},
         "offline",
         Left::renewed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one server and one vault entry, so replies and the record of the case
        // before must be cleared first.
        server_->reset();
        ASSERT_TRUE(signin::vault_delete(id()));
        if (c.record) {
            store_record(stored_user_id, stored_refresh_text);
        }
        // Empty in the "no record" case; the renewed branch below may dereference it because its
        // case stores a record first.
        const auto before = stored();
        for (const auto& reply : c.replies) {
            server_->script(reply);
        }
        // Falling back means that the start address comes back unchanged, whatever the reason; the
        // word in the log line tells the reasons apart.
        EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
        EXPECT_EQ(log(), std::string("[ormel-signin] start: own sign-in (") + c.word + ")\n");
        EXPECT_FALSE(std::filesystem::exists(lock_file()));
        switch (c.left) {
            case Left::unchanged:
                EXPECT_EQ(stored(), before);
                break;
            case Left::gone:
            case Left::none:
                EXPECT_FALSE(stored());
                break;
            case Left::renewed:
                ASSERT_TRUE(stored());
                EXPECT_EQ(stored()->user_id(), stored_user_id);
                EXPECT_EQ(stored()->refresh_token(), renewed_refresh_text);
                // store_record wrote 1000, so a renewed record must carry a later time.
                EXPECT_GT(stored()->updated_at(), before->updated_at());
                break;
        }
    }
}

TEST_F(StartupPolicyTest, ATicketThatTimesOutIsOfflineAndKeepsTheRenewedRecord) {
    store_record(stored_user_id, stored_refresh_text);
    server_->script({"POST", "/api/auth/refresh", 200,
                     refresh_reply(renewed_access_text, renewed_refresh_text)});
    // The reply itself is a valid ticket, so the delay alone causes the failure. Should the
    // client's time-out ever grow past 9 seconds, this delay must grow with it.
    ScriptedReply late{"POST", "/api/sso/ticket", 200, ticket_reply(new_ticket_text)};
    late.head_delay_ms = 9000;  // beyond the client's 8-second total time-out
    server_->script(late);
    EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
    EXPECT_EQ(log(), "[ormel-signin] start: own sign-in (offline)\n");
    ASSERT_TRUE(stored());
    // The renewed token is stored before the ticket is requested, so losing the ticket does not
    // lose the token.
    EXPECT_EQ(stored()->refresh_token(), renewed_refresh_text);
}

TEST_F(StartupPolicyTest, NoServerIsOffline) {
    store_record(stored_user_id, stored_refresh_text);
    const auto before = stored();
    // The fake server keeps running but is not asked. The service name stays the same, so the
    // stored record is still found, and the test relies on nothing listening on port 1.
    settings_.base_address = "https://localhost:1";
    EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
    EXPECT_EQ(log(), "[ormel-signin] start: own sign-in (offline)\n");
    EXPECT_EQ(stored(), before);
}

TEST_F(StartupPolicyTest, ABusyLockIsBusyAfterTheTimeOut) {
    store_record(stored_user_id, stored_refresh_text);
    hold_lock_elsewhere();
    // A steady clock, so that a change of the system time during the wait cannot distort the
    // measured span.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(log(), "[ormel-signin] start: own sign-in (busy)\n");
    // No request at all shows that the lock is taken before the refresh, so two programs do not
    // spend the same refresh token at once.
    EXPECT_TRUE(server_->requests().empty());
    // The waiting start must neither remove nor rewrite a lock file that it did not create.
    EXPECT_EQ(support::read_file(lock_file()), "999999\n");
}

TEST_F(StartupPolicyTest, TheMarkerSeenAtStartIsTakenAsSeenBeforeAnythingElse) {
    std::filesystem::create_directories(dir_);
    support::write_file(marker(), "987654321\n");
    // With the lock busy the start ends early, so the marker's value can be there afterwards only
    // if it was read before the wait for the lock. SetUp had set the value to 0.
    hold_lock_elsewhere();
    EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
    EXPECT_EQ(signin::last_seen_signout.load(), 987654321) << "also when the lock is busy";
    log();
}

TEST_F(StartupPolicyTest, SwitchedOffItTouchesNothing) {
    store_record(stored_user_id, stored_refresh_text);
    env_.set("ORMEL_SHARED_SIGNIN", "0");
    // Differs both from the 0 of SetUp and from the 77 in the marker file, so a value still at 5
    // shows that the marker was not taken over.
    signin::last_seen_signout.store(5);
    std::filesystem::create_directories(dir_);
    support::write_file(marker(), "77\n");
    EXPECT_EQ(shared_signin_startup(start_address, settings_), start_address);
    // Being switched off has a line of its own, without the "own sign-in" wording or a fallback
    // word.
    EXPECT_EQ(log(), "[ormel-signin] start: off\n");
    EXPECT_EQ(signin::last_seen_signout.load(), 5);
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
    EXPECT_TRUE(server_->requests().empty());
}

// A plain TEST, since the words need neither the server nor the Secret Service. The start-up log
// prints them in parentheses, so changing one changes the log.
TEST(StartFallbackWords, InTheirFixedOrder) {
    EXPECT_EQ(start_fallback_word(StartFallback::no_record), "no-record");
    EXPECT_EQ(start_fallback_word(StartFallback::refused), "refused");
    EXPECT_EQ(start_fallback_word(StartFallback::offline), "offline");
    EXPECT_EQ(start_fallback_word(StartFallback::busy), "busy");
    EXPECT_EQ(start_fallback_word(StartFallback::no_vault), "no-vault");
}

}  // namespace
}  // namespace solvane::shell::shell_signin::test
