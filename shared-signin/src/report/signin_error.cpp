#include "signin/signin_error.hpp"

namespace solvane::signin {

std::string_view signin_error_word(SigninError error) {
    switch (error) {
        case SigninError::busy:
            return "busy";
        case SigninError::refused:
            return "refused";
        case SigninError::no_vault:
            return "no-vault";
        case SigninError::bad_token:
            return "bad-token";
        case SigninError::bad_ticket:
            return "bad-ticket";
        case SigninError::unavailable:
            return "unavailable";
        case SigninError::bad_reply:
            return "bad-reply";
    }
    return "unavailable";
}

SigninError to_signin_error(const LockError&) {
    return SigninError::busy;
}

SigninError to_signin_error(ReplyError error) {
    switch (error) {
        case ReplyError::refused:
            return SigninError::refused;
        case ReplyError::unavailable:
            return SigninError::unavailable;
        case ReplyError::bad_reply:
            return SigninError::bad_reply;
    }
    return SigninError::unavailable;
}

}  // namespace solvane::signin
