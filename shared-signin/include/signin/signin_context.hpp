#pragma once
// What every shared sign-in operation works from, and the switch that turns the shared
// sign-in off.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/credential_store.hpp"
#include "signin/credential_entry.hpp"
#include "signin/http_client.hpp"

namespace solvane::signin {

inline constexpr std::chrono::seconds signin_lock_timeout{3};

// What the program that links the library tells it about its platform.
struct SigninSettings {
    std::string service;       // the credential-store service name the platform's programs share
    std::string base_address;  // "https://" and the home host: the sign-in endpoints' base
    std::string trusted_certificate;  // PEM trusted in place of the system's; empty: none
};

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

// The settings' credential-store entry, signin_dir(), 3 s and a sign-in client for the settings'
// base address, with the system's store; nullopt when no sign-in client can be built.
std::optional<SigninContext> make_signin_context(const SigninSettings& settings);
// The same with a sign-in directory computed earlier.
std::optional<SigninContext> make_signin_context(const SigninSettings& settings,
                                                 std::filesystem::path dir);

// Off only when ORMEL_SHARED_SIGNIN, trimmed of Unicode white space, is exactly "0"; on when it
// is unset or not valid UTF-8. Read afresh at every call.
bool shared_signin_enabled();

}  // namespace solvane::signin
