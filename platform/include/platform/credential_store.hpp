#pragma once
// The operating system's credential store: secret texts kept in entries named by a service and
// a user. A missing entry is told apart from a store that fails.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::platform {

// Names one entry of the store.
struct CredentialName {
    std::string service;
    std::string user;
};

// A failure of the store itself, with the store's own description. It can name the entry but
// never holds the secret.
struct StoreError {
    std::string text;
};

// The largest secret a store keeps, counted in bytes of its UTF-16LE form. The Windows
// credential manager caps a generic credential's blob at this size; every backend applies the
// same cap so that a secret that fits on one platform fits on all of them.
inline constexpr std::size_t max_secret_utf16_bytes = 2560;

// Bytes the UTF-8 text takes when encoded as UTF-16LE (two per UTF-16 code unit), or nullopt
// when the text is not valid UTF-8.
std::optional<std::size_t> utf16le_size(std::string_view utf8);

// A credential store. The public operations check names and sizes the same way for every
// backend, then hand over to the backend's do_* functions. Safe to call from any thread.
class CredentialStore {
public:
    CredentialStore() = default;
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;
    virtual ~CredentialStore() = default;

    // The entry's secret text; nullopt when the store has no such entry. A secret that is not
    // valid UTF-8 text is a store error.
    std::expected<std::optional<std::string>, StoreError> read(const CredentialName& name);

    // Stores `secret` as the entry's secret, replacing any earlier one. Text that is not valid
    // UTF-8, or whose UTF-16LE form is larger than max_secret_utf16_bytes, is refused.
    std::expected<void, StoreError> write(const CredentialName& name, std::string_view secret);

    // Deletes the entry: true when there was one, false when there was none.
    std::expected<bool, StoreError> remove(const CredentialName& name);

protected:
    // Backends get names that are non-empty valid UTF-8.
    virtual std::expected<std::optional<std::string>, StoreError> do_read(
        const CredentialName& name) = 0;
    virtual std::expected<void, StoreError> do_write(const CredentialName& name,
                                                     std::string_view secret) = 0;
    virtual std::expected<bool, StoreError> do_remove(const CredentialName& name) = 0;
};

// Checks that a name can address an entry: service and user non-empty valid UTF-8.
std::expected<void, StoreError> check_credential_name(const CredentialName& name);

// The operating system's store (the Secret Service on Linux). Lives for the whole process.
CredentialStore& system_credential_store();

}  // namespace solvane::platform
