// Sign-out everywhere with the real Secret Service, the fake platform server and a real
// sign-in directory. Run under tools/test-session.sh.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fake_server.hpp"
#include "signin/credential_entry.hpp"
#include "signin/device_lock.hpp"
#include "signin/shared_record.hpp"
#include "signin/sign_out.hpp"
#include "signin/signout_marker.hpp"
#include "signin_test_support.hpp"

namespace solvane::signin {
namespace {

using namespace std::chrono_literals;
using solvane::testing::FakeServer;
using solvane::testing::FakeServerSuite;
using test_support::read_file;
using test_support::write_file;

// Goes into the stored record, the expected logout body and the search of the captured log. The
// body is compared with plain concatenated text, so the value must need no JSON escaping.
const std::string refresh_text = "refresh-TOKEN-0123456789";

// A store that keeps entries in memory and can be told to fail, for the failures a real
// keyring cannot be made to show on one operation alone.
class ScriptedStore final : public platform::CredentialStore {
public:
    // Each switch affects one operation, and writes have none, so a test can store a record first
    // and then make only its delete fail.
    bool fail_read = false;
    bool fail_remove = false;
    std::map<std::string, std::string> entries;

protected:
    std::expected<std::optional<std::string>, platform::StoreError> do_read(
        const platform::CredentialName& name) override {
        if (fail_read) {
            return std::unexpected(platform::StoreError{"read failed"});
        }
        const auto found = entries.find(key(name));
        // A missing entry is a successful read holding nullopt; only fail_read produces an error.
        // The sign-out has to tell these two apart.
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    }
    std::expected<void, platform::StoreError> do_write(const platform::CredentialName& name,
                                                       std::string_view secret) override {
        entries[key(name)] = std::string(secret);
        return {};
    }
    std::expected<bool, platform::StoreError> do_remove(
        const platform::CredentialName& name) override {
        if (fail_remove) {
            return std::unexpected(platform::StoreError{"delete failed"});
        }
        return entries.erase(key(name)) > 0;
    }

private:
    // The newline keeps pairs apart that would otherwise run together: "a" with "bc" gives
    // "a\nbc", while "ab" with "c" gives "ab\nc".
    static std::string key(const platform::CredentialName& name) {
        return name.service + "\n" + name.user;
    }
};

// Gives each test a freshly reset server that accepts the logout, a keyring entry under its own
// service name and a sign-in directory that does not exist yet. Tests that need a marker or a held
// lock create the directory themselves.
class SignOutTest : public FakeServerSuite {
protected:
    void SetUp() override {
        FakeServerSuite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the next line would use server_ although it may be empty.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        server_->script({"POST", "/api/auth/logout", 200, "{}"});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        id_ = {test_support::unique_service(info->name()), "shared"};
        // Probes the keyring before the test body runs, so an absent Secret Service shows up as
        // this message and not as a puzzling no_vault later.
        auto reachable = platform::system_credential_store().read({id_.service, id_.user});
        ASSERT_TRUE(reachable) << "no Secret Service answers (" << reachable.error().text
                               << "); run the tests under tools/test-session.sh";
        ASSERT_TRUE(vault_delete(id_));
    }
    void TearDown() override { (void)vault_delete(id_); }

    // The context keeps only a pointer to the store, so a ScriptedStore must outlive it. The
    // client trusts the fake server's certificate, and value() throws if the client cannot be
    // built.
    SigninContext context(platform::CredentialStore& store = platform::system_credential_store()) {
        return SigninContext{
            id_.service,
            id_.user,
            dir_,
            3s,
            signin_http_client(server_->base_url(), test_support::trusted_test_certificate())
                .value(),
            &store};
    }

    // Writes to the system keyring, so tests with a ScriptedStore write their record themselves. A
    // failed ASSERT here leaves only this helper; the calling test carries on.
    void store_record() {
        const auto record = SharedRecord::create("user-1", refresh_text);
        ASSERT_TRUE(record);
        ASSERT_TRUE(vault_write(id_, record->to_json()));
    }

    std::filesystem::path marker() const { return dir_ / "signed-out-at"; }
    std::filesystem::path lock_file() const { return dir_ / "device.lock"; }

    // Must stay declared before dir_, whose initializer reads its path.
    test_support::TempDir temp_;
    std::filesystem::path dir_ = temp_.path() / "signin";
    VaultEntryId id_;
};

TEST_F(SignOutTest, WithoutARecordSendsNothingAndAdvancesTheMarker) {
    auto ctx = context();
    const auto before = now_ms();
    auto result = sign_out_everywhere(ctx);
    ASSERT_TRUE(result);
    // The outer result says whether the sign-out succeeded, the inner bool whether a record was
    // there to remove.
    EXPECT_FALSE(*result) << "no record existed";
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_GE(read_signed_out_at(dir_), std::max<std::int64_t>(before, 1));
    EXPECT_EQ(read_file(marker()), std::to_string(read_signed_out_at(dir_)) + "\n");
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

TEST_F(SignOutTest, WithARecordLogsOutDeletesAndAdvancesTheMarker) {
    store_record();
    std::filesystem::create_directories(dir_);
    write_file(marker(), "1000\n");
    auto ctx = context();

    // The capture covers the sign-out alone. text() puts standard error back before the checks
    // below run.
    test_support::StderrCapture capture;
    auto result = sign_out_everywhere(ctx);
    const auto log = capture.text();

    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.at(0).at("path"), "/api/auth/logout");
    // An exact text comparison: it fixes the order of the two keys and the absence of spaces, not
    // just the values.
    EXPECT_EQ(requests.at(0).at("body"),
              R"({"everywhere":true,"refreshToken":")" + refresh_text + R"("})");
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded) << "the record is gone";
    EXPECT_GT(read_signed_out_at(dir_), 1000);
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
    EXPECT_EQ(log.find(refresh_text), std::string::npos);
}

TEST_F(SignOutTest, GoesOnWhenTheLogoutFails) {
    store_record();
    for (const int status : {500, 401}) {
        server_->script({"POST", "/api/auth/logout", status, "no"});
        auto ctx = context();
        auto result = sign_out_everywhere(ctx);
        ASSERT_TRUE(result) << status;
        // The sign-out has just deleted the record despite the failed logout, so it is put back
        // for the next pass. After the last pass it serves the unreachable server below.
        store_record();
    }
    auto unreachable = SigninContext{id_.service,
                                     id_.user,
                                     dir_,
                                     3s,
                                     signin_http_client("https://localhost:1").value(),
                                     &platform::system_credential_store()};
    // The stamp left by the 401 pass. The next one must be strictly greater, even if both
    // sign-outs fall within the same millisecond.
    const auto before = read_signed_out_at(dir_);
    auto result = sign_out_everywhere(unreachable);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    EXPECT_FALSE(*load_shared_record(id_));
    EXPECT_GT(read_signed_out_at(dir_), before);
}

TEST_F(SignOutTest, ABusyLockChangesNothing) {
    store_record();
    std::filesystem::create_directories(dir_);
    write_file(marker(), "1234\n");
    // Stays in scope to the end of the test, so the sign-out meets a lock that is never released
    // while it waits.
    auto held = acquire_device_lock(dir_, 0s);
    ASSERT_TRUE(held);

    auto ctx = context();
    ctx.lock_timeout = 200ms;
    auto result = sign_out_everywhere(ctx);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SigninError::busy);
    // No request shows that the lock is taken before the logout is sent; a caller that gives up as
    // busy must not have ended any session.
    EXPECT_TRUE(server_->requests().empty());
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded) << "the record stays";
    EXPECT_EQ(read_file(marker()), "1234\n");
    EXPECT_TRUE(std::filesystem::exists(lock_file())) << "the other holder's lock stays";
}

TEST_F(SignOutTest, AFailingDeleteLeavesTheMarkerByteForByte) {
    ScriptedStore store;
    const auto record = SharedRecord::create("user-1", refresh_text);
    ASSERT_TRUE(vault_write(id_, record->to_json(), store));
    store.fail_remove = true;
    std::filesystem::create_directories(dir_);
    // The leading space and the CRLF differ from the form the sign-out writes, a number and one
    // newline. Even rewriting the same number would therefore show up in the comparison below.
    write_file(marker(), " 5000\r\n");

    auto ctx = context(store);
    auto result = sign_out_everywhere(ctx);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SigninError::no_vault);
    EXPECT_EQ(read_file(marker()), " 5000\r\n");
    // Together with the untouched marker this fixes the order: logout first, then the delete, and
    // the marker only after the delete has succeeded.
    EXPECT_EQ(server_->requests().size(), 1u) << "the logout had already been sent";
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

TEST_F(SignOutTest, AFailingLoadChangesNothing) {
    ScriptedStore store;
    store.fail_read = true;
    auto ctx = context(store);
    auto result = sign_out_everywhere(ctx);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SigninError::no_vault);
    // The refresh token comes from the record, so a failed load ends the sign-out before the
    // logout, and the marker is not created either.
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_FALSE(std::filesystem::exists(marker()));
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

// The stamp is the clock's value unless the old marker is already ahead of it; then it is the old
// value plus one. No record is stored here, so the marker advances without a logout.
TEST_F(SignOutTest, TheNewStampAlwaysPassesTheOldOne) {
    // A billion milliseconds is about eleven and a half days, far more than the clock can move
    // during the test, so only the old value plus one can match.
    const auto far_ahead = now_ms() + 1'000'000'000;
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        std::optional<std::int64_t> expected;  // nullopt: the clock's value
    };
    // 9223372036854775807 is the largest std::int64_t. Adding one would overflow, so that marker
    // is expected to give way to the clock, as missing, unreadable and negative ones do.
    const std::vector<Case> cases = {
        {"marker ahead of the clock", std::to_string(far_ahead) + "\n", far_ahead + 1},
        {"marker at the largest value", "9223372036854775807\n", std::nullopt},
        {"marker missing", std::nullopt, std::nullopt},
        {"marker not a number", "soon\n", std::nullopt},
        {"marker negative", "-5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir_);
        if (c.marker) {
            std::filesystem::create_directories(dir_);
            write_file(marker(), *c.marker);
        }
        auto ctx = context();
        // The two readings bracket the call, since the exact millisecond of the stamp cannot be
        // known.
        const auto before = now_ms();
        ASSERT_TRUE(sign_out_everywhere(ctx)) << c.name;
        const auto after = now_ms();
        const auto stamp = read_signed_out_at(dir_);
        EXPECT_EQ(read_file(marker()), std::to_string(stamp) + "\n") << c.name;
        if (c.expected) {
            EXPECT_EQ(stamp, *c.expected) << c.name;
        } else {
            EXPECT_GE(stamp, before) << c.name;
            EXPECT_LE(stamp, after) << c.name;
        }
    }
}

TEST_F(SignOutTest, AMarkerThatCannotBeWrittenDoesNotFailTheSignOut) {
    store_record();
    // Also creates dir_ as its parent. A directory cannot be opened for writing as a file, so the
    // marker step fails while the record and the lock are handled as usual.
    std::filesystem::create_directories(marker());  // a directory in the marker's place
    auto ctx = context();
    auto result = sign_out_everywhere(ctx);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    EXPECT_FALSE(*load_shared_record(id_));
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

// Something in the marker's place that is no file to read neither holds up the sign-out nor
// ends it before the lock is given back.
TEST_F(SignOutTest, APlantedMarkerNeitherHangsTheSignOutNorKeepsTheLock) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        // The type expected at the marker's path afterwards: the sign-out leaves the planted
        // object where it is.
        std::filesystem::file_type left;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, and reading /dev/zero
    // never reaches an end. A plain read of the old marker would hang on either, with the device
    // lock still held.
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(marker().c_str(), 0600), 0); },
         std::filesystem::file_type::fifo},
        {"a link to an endless device",
         [&] { std::filesystem::create_symlink("/dev/zero", marker()); },
         std::filesystem::file_type::symlink},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        c.plant();
        store_record();
        auto ctx = context();
        auto result = sign_out_everywhere(ctx);
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(*result) << c.name;
        EXPECT_FALSE(*load_shared_record(id_)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(lock_file())) << c.name;
        // symlink_status looks at the link itself; status would follow it and report the device
        // behind it.
        EXPECT_EQ(std::filesystem::symlink_status(marker()).type(), c.left) << c.name;
    }
}

}  // namespace
}  // namespace solvane::signin
