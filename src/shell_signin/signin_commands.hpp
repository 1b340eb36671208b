#pragma once
// The sign-in commands: the panel writes (`ormel_signin_mint`), adopts (`ormel_signin_share`),
// queries (`ormel_signin_state`) and forgets (`ormel_signin_forget`, `ormel_signin_forget_here`)
// the sign-in record that the platform's desktop programs share. The lock, credential-store and
// network work of the four task commands runs on the blocking pool; the state query reads the
// credential store inline.

#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/command.hpp"
#include "signin/signin_context.hpp"
#include "signin/signin_error.hpp"

namespace solvane::shell::shell_signin {

using signin::SigninError;
using signin::SigninSettings;

// What a blocking task gives: true or false, or the error whose word the page sees.
using SigninAnswer = std::expected<bool, SigninError>;
// How a blocking task ended: its answer, or nullopt when it could not be run to its end (no
// sign-in HTTP client could be built, it failed unexpectedly, or it was abandoned); the page
// then sees "worker".
using TaskOutcome = std::optional<SigninAnswer>;

// The blocking bodies, each with a context of its own built from `settings` and `dir`, each
// logging its outcome after the device lock is released.
// Exchanges the panel's access token for a ticket and the ticket for a session, and stores the
// session's user id and refresh token as the shared record. A blank token is bad-token.
TaskOutcome mint_signin_task(const SigninSettings& settings, const std::string& access_token,
                             std::filesystem::path dir);
// Exchanges a hand-off ticket for a session and stores it. A blank ticket is bad-ticket.
TaskOutcome adopt_signin_task(const SigninSettings& settings, const std::string& ticket,
                              std::filesystem::path dir);
// Signs the machine out everywhere; true when a record was removed.
TaskOutcome forget_signin_task(const SigninSettings& settings, std::filesystem::path dir);

// Whether a valid shared record is stored; false when the shared sign-in is off or the store
// fails. Takes no lock, sends nothing, logs nothing.
bool signin_state(const SigninSettings& settings);

// The reply to the page: true or false, the error's word, or "worker".
framework::CommandReply task_reply(const TaskOutcome& outcome);

}  // namespace solvane::shell::shell_signin

namespace solvane::shell::commands {
// The dispatcher's entries.
asio::awaitable<void> signin_mint(framework::CommandCall call);
asio::awaitable<void> signin_share(framework::CommandCall call);
void signin_state(framework::CommandCall& call);
asio::awaitable<void> signin_forget(framework::CommandCall call);
asio::awaitable<void> signin_forget_here(framework::CommandCall call);
}  // namespace solvane::shell::commands
