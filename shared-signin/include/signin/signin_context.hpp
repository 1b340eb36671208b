#pragma once
// What every shared sign-in operation works from, and the switch that turns the shared
// sign-in off.

#include <chrono>
#include <filesystem>
#include <string>

#include "net/http_client.hpp"
#include "net/vault.hpp"
#include "platform/credential_store.hpp"

namespace solvane::signin {

inline constexpr std::chrono::seconds signin_lock_timeout{3};

// Built by each caller for one operation and dropped when it ends.
struct SigninContext {
    std::string service;  // the credential-store entry: service and user
    std::string user;
    std::filesystem::path dir;  // the sign-in directory
    std::chrono::nanoseconds lock_timeout{signin_lock_timeout};
    SigninHttpClient client;
    platform::CredentialStore* store = &platform::system_credential_store();

    VaultEntryId entry_id() const { return {service, user}; }
};

// vault_entry_id(), signin_dir(), 3 s and signin_http_client(), with the system's store.
SigninContext make_signin_context();
// The same with a sign-in directory computed earlier.
SigninContext make_signin_context(std::filesystem::path dir);

// Off only when ORMEL_SHARED_SIGNIN, trimmed of Unicode white space, is exactly "0"; on when it
// is unset or not valid UTF-8. Read afresh at every call.
bool shared_signin_enabled();

}  // namespace solvane::signin
