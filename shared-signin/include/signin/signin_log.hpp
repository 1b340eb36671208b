#pragma once
// The sign-in log line: "[ormel-signin] ", a fixed message and a line feed on standard error.
// A message may end in an error word; it never carries a token, a ticket, a user id or a
// store's error text.

#include <string_view>

namespace solvane::signin {

// Writes the line with one write to standard error (retried only when interrupted or cut
// short); failures are ignored.
void signin_log(std::string_view message);

}  // namespace solvane::signin
