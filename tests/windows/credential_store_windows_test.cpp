// The credential store on the Windows credential manager (wine's), read back through the raw
// credential API: the entry the platform's other programs read.

#include <gtest/gtest.h>
#include <windows.h>
// needs windows.h before it
#include <wincred.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/credential_store.hpp"
#include "signin/credential_entry.hpp"
#include "signin/shared_record.hpp"

namespace solvane::signin {
namespace {

// Checks both directions of the credential store: records written through the project's functions
// are read back with the raw Windows calls, and blobs written raw are read through the project's
// functions. Each test works on one entry named after itself, deleted before and after it runs.
// Credentials returned by Windows are held in a unique pointer that releases them with `CredFree`,
// so their fields may be read only while that pointer lives.
struct CredentialFree {
    void operator()(CREDENTIALW* credential) const { ::CredFree(credential); }
};
using Credential = std::unique_ptr<CREDENTIALW, CredentialFree>;

class WindowsCredentialEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        id_ = vault_entry_id(std::string("test.solvane.") + info->name());
        // Also requires that deleting an entry that isn't there counts as success, the usual case
        // here.
        ASSERT_TRUE(vault_delete(id_));
    }
    void TearDown() override { (void)vault_delete(id_); }

    // Widens character by character, which is correct only for ASCII names. The user part of the
    // id does not appear in the target.
    std::wstring target() const {
        const std::string narrow = "shared." + id_.service;
        return std::wstring(narrow.begin(), narrow.end());
    }

    Credential raw_read() const {
        CREDENTIALW* found = nullptr;
        if (::CredReadW(target().c_str(), CRED_TYPE_GENERIC, 0, &found) == FALSE) {
            return nullptr;
        }
        return Credential(found);
    }

    void raw_write(const std::vector<BYTE>& blob) const {
        std::wstring name = target();
        std::wstring user = L"shared";
        // `CREDENTIALW` takes non-const pointers, hence the local copies of name, user and blob;
        // they must outlive the `CredWriteW` call.
        std::vector<BYTE> bytes = blob;
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = name.data();
        credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
        credential.CredentialBlob = bytes.data();
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.UserName = user.data();
        ASSERT_TRUE(::CredWriteW(&credential, 0)) << ::GetLastError();
    }

    VaultEntryId id_;
};

TEST_F(WindowsCredentialEntryTest, StoresTheRecordInTheFormOtherProgramsRead) {
    const auto record = SharedRecord::create("user-1", "ABCDEFGHabcdefgh", 1700000000123);
    ASSERT_TRUE(record);
    const std::string json = record->to_json();
    ASSERT_TRUE(vault_write(id_, json));

    const Credential credential = raw_read();
    ASSERT_TRUE(credential) << "no generic credential named "
                            << "shared." << id_.service;
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(credential->TargetName), target());
    ASSERT_NE(credential->UserName, nullptr);
    EXPECT_EQ(std::wstring(credential->UserName), L"shared");
    // An absent alias may come back as null or as an empty string; both are accepted.
    EXPECT_TRUE(credential->TargetAlias == nullptr || *credential->TargetAlias == L'\0');
    EXPECT_EQ(credential->AttributeCount, 0u);
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    // Pins the stored number itself, besides the named constant above.
    EXPECT_EQ(credential->Persist, 3u);

    // UTF-16LE of the JSON text, two bytes a character, no terminating zero.
    std::vector<BYTE> expected;
    // Holds only while the JSON is plain ASCII: "{" becomes the bytes 7B 00. A character beyond
    // ASCII would need real conversion.
    for (const char c : json) {
        expected.push_back(static_cast<BYTE>(c));
        expected.push_back(0);
    }
    const std::vector<BYTE> blob(credential->CredentialBlob,
                                 credential->CredentialBlob + credential->CredentialBlobSize);
    EXPECT_EQ(blob, expected);

    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded) << loaded.error().text;
    // The outer result tells whether the store could be read, the inner one whether a record was
    // there.
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(**loaded, *record);
}

TEST_F(WindowsCredentialEntryTest, ReadsTextOutsideAsciiAsUtf16) {
    auto& store = platform::system_credential_store();
    const platform::CredentialName name{id_.service, id_.user};
    const std::string text = "s\xc3\xa9\xf0\x9f\x94\x91";  // "sé" and U+1F511, a surrogate pair
    ASSERT_TRUE(store.write(name, text));
    const Credential credential = raw_read();
    ASSERT_TRUE(credential);
    // Seven UTF-8 bytes (1 + 2 + 4) become four UTF-16 units, one each for "s" and "é" and two for
    // the surrogate pair, so eight bytes.
    EXPECT_EQ(credential->CredentialBlobSize, 8u);
    auto read = store.read(name);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, text);
}

TEST_F(WindowsCredentialEntryTest, AMissingEntryIsNoRecordAndDeletesCleanly) {
    auto loaded = load_shared_record(id_);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_FALSE(*loaded);
    EXPECT_TRUE(vault_delete(id_));
    // `remove` tells a missing entry apart by returning false without an error, whereas
    // `vault_delete` simply succeeds.
    auto removed = platform::system_credential_store().remove({id_.service, id_.user});
    ASSERT_TRUE(removed) << removed.error().text;
    EXPECT_FALSE(*removed);
}

TEST_F(WindowsCredentialEntryTest, ABlobThatIsNoUtf16TextIsAStoreError) {
    // Units are little-endian, so 00 D8 is 0xD800 with nothing after it, and 00 DC is 0xDC00 with
    // no high surrogate before it. These must be errors, not a missing record.
    const std::vector<std::vector<BYTE>> blobs = {
        {'{', 0, '}'},         // odd number of bytes
        {'a', 0, 0x00, 0xD8},  // a lone high surrogate
        {0x00, 0xDC, 'a', 0},  // a lone low surrogate
    };
    for (const auto& blob : blobs) {
        // Each round overwrites the same entry, so no deletion is needed in between.
        raw_write(blob);
        auto loaded = load_shared_record(id_);
        EXPECT_FALSE(loaded) << "a blob of " << blob.size() << " bytes";
    }
}

TEST_F(WindowsCredentialEntryTest, TheStoreHoldsUpTo2560BytesOfSecret) {
    auto& store = platform::system_credential_store();
    const platform::CredentialName name{id_.service, id_.user};
    // The limit applies to the UTF-16 form: 1280 characters take exactly 2560 bytes, while 1281
    // would take 2562 and must be refused.
    ASSERT_TRUE(store.write(name, std::string(1280, 'a')));
    const Credential credential = raw_read();
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->CredentialBlobSize, 2560u);
    EXPECT_FALSE(store.write(name, std::string(1281, 'a')));
    auto read = store.read(name);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->size(), 1280u) << "the refused write left the entry alone";
}

}  // namespace
}  // namespace solvane::signin
