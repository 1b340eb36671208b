#pragma once
// The failure of a shared sign-in operation and the words by which it reaches the page, the
// log and the command line.

#include <string_view>

#include "signin/device_lock.hpp"
#include "signin/http_client.hpp"

namespace solvane::signin {

enum class SigninError {
    busy,         // "busy": the device lock was not taken
    refused,      // "refused": the server answered 401 or 403
    no_vault,     // "no-vault": the credential store failed, or a record did not validate
    bad_token,    // "bad-token": a blank access token
    bad_ticket,   // "bad-ticket": a blank ticket
    unavailable,  // "unavailable": the server could not be reached or answered another error
    bad_reply,    // "bad-reply": a 2xx reply that could not be used
};

std::string_view signin_error_word(SigninError error);

// Both kinds of lock failure are busy.
SigninError to_signin_error(const LockError& error);
SigninError to_signin_error(ReplyError error);

}  // namespace solvane::signin
