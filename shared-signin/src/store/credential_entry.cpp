#include "signin/credential_entry.hpp"

namespace solvane::signin {

VaultEntryId vault_entry_id(std::string service) {
    return {std::move(service), "shared"};
}

std::expected<CredentialEntry, platform::StoreError> open_vault_entry(
    const VaultEntryId& id, platform::CredentialStore& store) {
    platform::CredentialName name{id.service, id.user};
    if (auto checked = platform::check_credential_name(name); !checked) {
        return std::unexpected(checked.error());
    }
    return CredentialEntry(std::move(name), store);
}

LoadedRecord load_shared_record(const VaultEntryId& id, platform::CredentialStore& store) {
    auto entry = open_vault_entry(id, store);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    auto secret = entry->store().read(entry->name());
    if (!secret) {
        return std::unexpected(secret.error());
    }
    if (!*secret) {
        return std::optional<SharedRecord>{};
    }
    return shared_record_from_json(**secret);
}

std::expected<void, platform::StoreError> vault_write(const VaultEntryId& id, std::string_view json,
                                                      platform::CredentialStore& store) {
    auto entry = open_vault_entry(id, store);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    return entry->store().write(entry->name(), json);
}

std::expected<void, platform::StoreError> vault_delete(const VaultEntryId& id,
                                                       platform::CredentialStore& store) {
    auto entry = open_vault_entry(id, store);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    auto removed = entry->store().remove(entry->name());
    if (!removed) {
        return std::unexpected(removed.error());
    }
    return {};
}

}  // namespace solvane::signin
