#pragma once
// The credential-store entry that holds the shared record: its identity and the three
// operations on it. Every operation opens the entry afresh; nothing is cached.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.hpp"
#include "signin/shared_record.hpp"

namespace solvane::signin {

// The entry's identity, the same in every desktop program of the platform.
struct VaultEntryId {
    std::string service;
    std::string user;
};

// The platform's sign-in service name and the user "shared".
VaultEntryId vault_entry_id(std::string service);

// An opened entry of a store.
class CredentialEntry {
public:
    const platform::CredentialName& name() const { return name_; }
    platform::CredentialStore& store() const { return *store_; }

private:
    friend std::expected<CredentialEntry, platform::StoreError> open_vault_entry(
        const VaultEntryId&, platform::CredentialStore&);
    CredentialEntry(platform::CredentialName name, platform::CredentialStore& store)
        : name_(std::move(name)), store_(&store) {}

    platform::CredentialName name_;
    platform::CredentialStore* store_;
};

// A handle on the entry named by service and user, or the store's error text.
std::expected<CredentialEntry, platform::StoreError> open_vault_entry(
    const VaultEntryId& id, platform::CredentialStore& store = platform::system_credential_store());

// A record, no record (no entry, or one that does not read as a valid record), or the store's
// error. Loading never changes the entry.
using LoadedRecord = std::expected<std::optional<SharedRecord>, platform::StoreError>;
LoadedRecord load_shared_record(
    const VaultEntryId& id, platform::CredentialStore& store = platform::system_credential_store());

// Stores the JSON text as the entry's secret, replacing any earlier one. A text whose UTF-16
// form is longer than 1280 code units is refused by the store.
std::expected<void, platform::StoreError> vault_write(
    const VaultEntryId& id, std::string_view json,
    platform::CredentialStore& store = platform::system_credential_store());

// Deletes the entry; a missing entry counts as done.
std::expected<void, platform::StoreError> vault_delete(
    const VaultEntryId& id, platform::CredentialStore& store = platform::system_credential_store());

}  // namespace solvane::signin
