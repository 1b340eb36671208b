// The checks every credential-store backend shares.

#include "platform/credential_store.hpp"

#include "textkit/utf8.hpp"

namespace solvane::platform {

// Counts bytes after conversion, two for each UTF-16 unit: "é" is one unit and gives 2, a
// character outside the basic plane is a surrogate pair and gives 4. Text that cannot be converted
// gives nullopt.
std::optional<std::size_t> utf16le_size(std::string_view utf8) {
    const auto units = textkit::utf16_length(utf8);
    if (!units) {
        return std::nullopt;
    }
    return *units * 2;
}

std::expected<void, StoreError> check_credential_name(const CredentialName& name) {
    if (name.service.empty() || name.user.empty()) {
        return std::unexpected(StoreError{"credential entry name has an empty service or user"});
    }
    if (!textkit::is_valid_utf8(name.service) || !textkit::is_valid_utf8(name.user)) {
        return std::unexpected(StoreError{"credential entry name is not valid UTF-8"});
    }
    return {};
}

std::expected<std::optional<std::string>, StoreError> CredentialStore::read(
    const CredentialName& name) {
    // Checked before the backend is called, here and in write and remove, so do_read, do_write and
    // do_remove only see names that passed.
    if (auto checked = check_credential_name(name); !checked) {
        return std::unexpected(checked.error());
    }
    auto secret = do_read(name);
    // Three layers are tested in order: the read succeeded, it found a value, and that value is
    // text. A backend failure or an empty result skips the check and is returned unchanged.
    if (secret && *secret && !textkit::is_valid_utf8(**secret)) {
        return std::unexpected(StoreError{"stored secret is not valid UTF-8 text"});
    }
    return secret;
}

std::expected<void, StoreError> CredentialStore::write(const CredentialName& name,
                                                       std::string_view secret) {
    if (auto checked = check_credential_name(name); !checked) {
        return checked;
    }
    const auto size = utf16le_size(secret);
    if (!size) {
        return std::unexpected(StoreError{"secret is not valid UTF-8 text"});
    }
    // The limit applies to the UTF-16 size, not to secret.size(): 1000 ASCII characters count as
    // 2000 bytes. A secret exactly at the limit is accepted.
    if (*size > max_secret_utf16_bytes) {
        return std::unexpected(StoreError{"secret is larger than the credential store accepts"});
    }
    return do_write(name, secret);
}

std::expected<bool, StoreError> CredentialStore::remove(const CredentialName& name) {
    if (auto checked = check_credential_name(name); !checked) {
        return std::unexpected(checked.error());
    }
    return do_remove(name);
}

}  // namespace solvane::platform
