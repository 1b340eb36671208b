// The record's credential-store entry against the real Secret Service. Run under
// tools/test-session.sh, which starts a session bus and an unlocked keyring.

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/credential_store.hpp"
#include "signin/credential_entry.hpp"
#include "signin/shared_record.hpp"
#include "signin_test_support.hpp"

namespace solvane::signin {
namespace {

const std::string token16 = "ABCDEFGHabcdefgh";

class CredentialEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        id_ = {test_support::unique_service(info->name()), "shared"};
        auto reachable = store().read(name());
        ASSERT_TRUE(reachable) << "no Secret Service answers (" << reachable.error().text
                               << "); run the tests under tools/test-session.sh";
        ASSERT_TRUE(vault_delete(id_));
    }
    void TearDown() override { (void)vault_delete(id_); }

    static platform::CredentialStore& store() { return platform::system_credential_store(); }
    platform::CredentialName name() const { return {id_.service, id_.user}; }

    VaultEntryId id_;
};

TEST_F(CredentialEntryTest, WritesLoadsAndDeletesTheRecord) {
    const auto record = SharedRecord::create("user-1", token16, 1700000000123);
    ASSERT_TRUE(record);
    ASSERT_TRUE(vault_write(id_, record->to_json()));

    auto raw = store().read(name());
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ(**raw, record->to_json()) << "the secret is the JSON text itself";

    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(**loaded, *record);

    ASSERT_TRUE(vault_delete(id_));
    loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded);
}

TEST_F(CredentialEntryTest, AWriteReplacesTheEarlierRecord) {
    const auto first = SharedRecord::create("first", token16, 1);
    const auto second = SharedRecord::create("second", token16 + "x", 2);
    ASSERT_TRUE(vault_write(id_, first->to_json()));
    ASSERT_TRUE(vault_write(id_, second->to_json()));
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, *second);
}

TEST_F(CredentialEntryTest, AMissingEntryIsNoRecordAndDeletesCleanly) {
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_FALSE(*loaded);
    EXPECT_TRUE(vault_delete(id_));
    auto removed = store().remove(name());
    ASSERT_TRUE(removed);
    EXPECT_FALSE(*removed) << "the store tells that there was no entry";
}

TEST_F(CredentialEntryTest, AStoredTextThatIsNoValidRecordLoadsAsNoneAndStays) {
    const std::vector<std::string> texts = {
        "not json",
        "",
        R"({"v":2,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh"})",
        R"({"v":1,"user_id":"u1","refresh_token":"short"})",
        R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh"} trailing)",
        R"({"v":1,"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh"})",
    };
    for (const auto& text : texts) {
        ASSERT_TRUE(store().write(name(), text)) << text;
        auto loaded = load_shared_record(id_);
        ASSERT_TRUE(loaded) << text;
        EXPECT_FALSE(*loaded) << text;
        auto raw = store().read(name());
        ASSERT_TRUE(raw && *raw) << text;
        EXPECT_EQ(**raw, text) << "loading leaves the entry untouched";
    }
}

TEST_F(CredentialEntryTest, RefusesASecretBeyond1280CodeUnits) {
    // The fixed parts of the JSON text take 53 characters; with user id "u1" and a 13-digit
    // time a token of 1212 bytes fills the 1280 code units exactly.
    const auto fits = SharedRecord::create("u1", std::string(1212, 't'), 1700000000000);
    const auto too_long = SharedRecord::create("u1", std::string(1213, 't'), 1700000000000);
    ASSERT_TRUE(fits && too_long) << "both are valid records";
    EXPECT_EQ(fits->to_json().size(), 1280u);
    EXPECT_TRUE(vault_write(id_, fits->to_json()));
    auto refused = vault_write(id_, too_long->to_json());
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().text.empty());
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, *fits) << "the refused write left the earlier record";
}

TEST_F(CredentialEntryTest, CountsTheCapInUtf16CodeUnits) {
    struct Case {
        const char* name;
        std::string text;
        bool stored;
    };
    const std::string e_acute = "\xC3\xA9";        // one code unit in two bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // two code units in four bytes
    std::string units_1280_of_e;
    std::string units_1280_of_emoji;
    for (int i = 0; i < 1280; ++i) {
        units_1280_of_e += e_acute;
    }
    for (int i = 0; i < 640; ++i) {
        units_1280_of_emoji += emoji;
    }
    const std::vector<Case> cases = {
        {"1280 two-byte letters", units_1280_of_e, true},
        {"1281 two-byte letters", units_1280_of_e + e_acute, false},
        {"640 surrogate pairs", units_1280_of_emoji, true},
        {"640 surrogate pairs and one letter", units_1280_of_emoji + "a", false},
        {"not UTF-8", "\xFF\xFE", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store().write(name(), c.text).has_value(), c.stored) << c.name;
    }
}

TEST_F(CredentialEntryTest, OtherProgramsFindTheEntryByItsTwoAttributes) {
    ASSERT_TRUE(vault_write(id_, "shared text"));
    // Another program's schema name differs; only "service" and "user" are matched.
    SecretSchema other{};
    other.name = "org.example.AnotherProgram";
    other.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    other.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    other.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&other, nullptr, &error, "service",
                                               id_.service.c_str(), "user", "shared", nullptr);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "shared text");
    secret_password_free(found);
}

// Stores `secret` for the test's entry the way another program might: under its own schema
// name, with the given extra attribute when `extra` is set.
void store_as_another_program(const std::string& service, const char* schema_name,
                              const char* extra, const char* secret) {
    SecretSchema schema{};
    schema.name = schema_name;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"extra", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "other program", secret, nullptr,
                               &error, "service", service.c_str(), "user", "shared",
                               extra != nullptr ? "extra" : nullptr, extra, nullptr);
    ASSERT_EQ(error, nullptr) << error->message;
}

// The number of items that carry the test's two attributes, whatever else they carry.
std::size_t items_of(const std::string& service) {
    SecretSchema schema{};
    schema.name = "org.example.AnySchema";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GHashTable* attributes =
        secret_attributes_build(&schema, "service", service.c_str(), "user", "shared", nullptr);
    GList* items = secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    const std::size_t count = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    return count;
}

TEST_F(CredentialEntryTest, AWriteReplacesTheEntryWhateverFormAnotherProgramKeptItIn) {
    store_as_another_program(id_.service, "org.example.AnotherProgram", nullptr, "theirs");
    store_as_another_program(id_.service, "org.example.ThirdProgram", "x", "third");
    ASSERT_EQ(items_of(id_.service), 2u);

    const auto record = SharedRecord::create("user-1", token16, 5);
    ASSERT_TRUE(vault_write(id_, record->to_json()));
    EXPECT_EQ(items_of(id_.service), 1u) << "one entry is one item";
    auto raw = store().read(name());
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ(**raw, record->to_json());
}

TEST(VaultEntryId, NamesTheSharedEntry) {
    const auto id = vault_entry_id("example.platform.signin");
    EXPECT_EQ(id.service, "example.platform.signin");
    EXPECT_EQ(id.user, "shared");
    EXPECT_TRUE(open_vault_entry(id));
    EXPECT_FALSE(open_vault_entry({"", "shared"}));
}

// Every operation reports the store's error, never "no record"; the exit status tells.
[[noreturn]] void use_the_store_without_a_service() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/solvane-no-bus", 1);
    const VaultEntryId id{test_support::unique_service("absent"), "shared"};
    const auto loaded = load_shared_record(id);
    const auto written = vault_write(id, "{}");
    const auto deleted = vault_delete(id);
    const bool all_failed = !loaded && !loaded.error().text.empty() && !written &&
                            !written.error().text.empty() && !deleted &&
                            !deleted.error().text.empty();
    std::exit(all_failed ? 0 : 1);
}

// Runs in a fresh process of its own, which has never reached the session bus.
TEST(CredentialEntryWithoutService, ReportsTheStoreError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(use_the_store_without_a_service(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace solvane::signin
