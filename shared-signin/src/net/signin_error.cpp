#include "signin/signin_error.hpp"

namespace solvane::signin {

std::string_view signin_error_word(SigninError error) {
    switch (error) {
        case SigninError::Busy:
            return "busy";
        case SigninError::Refused:
            return "refused";
        case SigninError::NoVault:
            return "no-vault";
        case SigninError::BadToken:
            return "bad-token";
        case SigninError::BadTicket:
            return "bad-ticket";
        case SigninError::Unavailable:
            return "unavailable";
        case SigninError::BadReply:
            return "bad-reply";
    }
    return "unavailable";
}

SigninError to_signin_error(const LockError&) {
    return SigninError::Busy;
}

SigninError to_signin_error(ReplyError error) {
    switch (error) {
        case ReplyError::Refused:
            return SigninError::Refused;
        case ReplyError::Unavailable:
            return SigninError::Unavailable;
        case ReplyError::BadReply:
            return SigninError::BadReply;
    }
    return SigninError::Unavailable;
}

}  // namespace solvane::signin
