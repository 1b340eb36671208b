#include "startup_policy.hpp"

#include <expected>
#include <utility>

#include "signin/credential_entry.hpp"
#include "signin/device_lock.hpp"
#include "signin/handoff.hpp"
#include "signin/http_client.hpp"
#include "signin/shared_record.hpp"
#include "signin/signin_dir.hpp"
#include "signin/signin_log.hpp"
#include "signin/signout_marker.hpp"
#include "signin_settings.hpp"

namespace solvane::shell::shell_signin {
namespace {

// A refusal of either request ends the stored sign-in for every program of the platform;
// any other failure leaves the record as it is.
StartFallback on_request_failure(signin::SigninContext& context, signin::ReplyError error) {
    if (error == signin::ReplyError::refused) {
        static_cast<void>(signin::vault_delete(context.entry_id(), *context.store));
        return StartFallback::refused;
    }
    return StartFallback::offline;
}

// Under the device lock: renews the stored sign-in and asks for a hand-off ticket.
std::expected<std::string, StartFallback> renew_and_hand_off(signin::SigninContext& context,
                                                             std::string_view start_address) {
    auto lock = signin::acquire_device_lock(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(StartFallback::busy);
    }
    auto loaded = signin::load_shared_record(context.entry_id(), *context.store);
    if (!loaded) {
        return std::unexpected(StartFallback::no_vault);
    }
    if (!*loaded) {
        return std::unexpected(StartFallback::no_record);
    }
    const signin::SharedRecord& stored = **loaded;
    auto renewed = signin::request_refresh(context.client, stored.refresh_token());
    if (!renewed) {
        return std::unexpected(on_request_failure(context, renewed.error()));
    }
    auto record = signin::SharedRecord::create(stored.user_id(), renewed->refresh_token);
    if (!record || !signin::vault_write(context.entry_id(), record->to_json(), *context.store)) {
        return std::unexpected(StartFallback::no_vault);
    }
    auto ticket = signin::request_ticket(context.client, renewed->token);
    if (!ticket) {
        return std::unexpected(on_request_failure(context, ticket.error()));
    }
    return signin::session_url(context.client.base_address(), *ticket,
                               signin::safe_next_path(start_address));
}

std::expected<std::string, StartFallback> hand_off(std::string_view start_address,
                                                   const signin::SigninSettings& settings) {
    auto dir = signin::signin_dir();
    auto context = signin::make_signin_context(settings, dir);
    // A sign-out made before this start must never make this process's watcher act.
    signin::raise_last_seen_signout(signin::read_signed_out_at(dir));
    if (!context) {
        // Without an HTTP client nothing can be sent.
        return std::unexpected(StartFallback::offline);
    }
    return renew_and_hand_off(*context, start_address);
}

}  // namespace

std::string_view start_fallback_word(StartFallback fallback) {
    switch (fallback) {
        case StartFallback::no_record:
            return "no-record";
        case StartFallback::refused:
            return "refused";
        case StartFallback::offline:
            return "offline";
        case StartFallback::busy:
            return "busy";
        case StartFallback::no_vault:
            return "no-vault";
    }
    return "offline";
}

std::string shared_signin_startup(std::string_view start_address) {
    return shared_signin_startup(start_address, program_signin_settings());
}

std::string shared_signin_startup(std::string_view start_address,
                                  const signin::SigninSettings& settings) {
    if (!signin::shared_signin_enabled()) {
        signin::signin_log("start: off");
        return std::string(start_address);
    }
    // The lock and the context are released inside, before the line is written.
    auto first_address = hand_off(start_address, settings);
    if (!first_address) {
        signin::signin_log("start: own sign-in (" +
                           std::string(start_fallback_word(first_address.error())) + ")");
        return std::string(start_address);
    }
    signin::signin_log("start: shared session \u2192 ticket hand-off");
    return std::move(*first_address);
}

}  // namespace solvane::shell::shell_signin
