#pragma once
// The start-up sign-in policy: which address the main window loads first. With a shared record
// on the machine, the stored sign-in is renewed and handed to the panel through the hand-off
// address; otherwise the panel opens on the start address and signs in by itself.

#include <string>
#include <string_view>

#include "signin/signin_context.hpp"

namespace solvane::shell::shell_signin {

// Why the policy fell back to the panel's own sign-in.
enum class StartFallback {
    no_record,  // no valid shared record is stored
    refused,    // the server refused the renewal or the ticket; the record has been deleted
    offline,    // a request failed, or its reply could not be used
    busy,       // the device lock was not taken
    no_vault,   // the credential store failed, or the renewed record did not validate
};

// "no-record", "refused", "offline", "busy" or "no-vault".
std::string_view start_fallback_word(StartFallback fallback);

// The hand-off address, or a copy of the start address; writes one sign-in log line. Uses
// the program's own sign-in settings.
std::string shared_signin_startup(std::string_view start_address);
// The same with the given settings.
std::string shared_signin_startup(std::string_view start_address,
                                  const signin::SigninSettings& settings);

}  // namespace solvane::shell::shell_signin
