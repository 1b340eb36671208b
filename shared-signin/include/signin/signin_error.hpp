#pragma once
// The failure of a shared sign-in operation and the words by which it reaches the page, the
// log and the command line.

#include <string_view>

#include "signin/device_lock.hpp"
#include "signin/http_client.hpp"

namespace solvane::signin {

enum class SigninError {
    Busy,         // "busy": the device lock was not taken
    Refused,      // "refused": the server answered 401 or 403
    NoVault,      // "no-vault": the credential store failed, or a record did not validate
    BadToken,     // "bad-token": a blank access token
    BadTicket,    // "bad-ticket": a blank ticket
    Unavailable,  // "unavailable": the server could not be reached or answered another error
    BadReply,     // "bad-reply": a 2xx reply that could not be used
};

std::string_view signin_error_word(SigninError error);

// Both kinds of lock failure are Busy.
SigninError to_signin_error(const LockError& error);
SigninError to_signin_error(ReplyError error);

}  // namespace solvane::signin
