#include "startup_policy.hpp"

#include <expected>
#include <utility>

#include "signin/device_lock.hpp"
#include "signin/handoff.hpp"
#include "signin/http_client.hpp"
#include "signin/shared_record.hpp"
#include "signin/signin_dir.hpp"
#include "signin/signin_log.hpp"
#include "signin/signout_marker.hpp"
#include "signin/vault.hpp"
#include "signin_settings.hpp"

namespace solvane::shell::signin {
namespace {

namespace lib = ::solvane::signin;

// A refusal of either request ends the stored sign-in for every program of the platform;
// any other failure leaves the record as it is.
StartFallback on_request_failure(lib::SigninContext& context, lib::ReplyError error) {
    if (error == lib::ReplyError::refused) {
        static_cast<void>(lib::vault_delete(context.entry_id(), *context.store));
        return StartFallback::refused;
    }
    return StartFallback::offline;
}

// Under the device lock: renews the stored sign-in and asks for a hand-off ticket.
std::expected<std::string, StartFallback> renew_and_hand_off(lib::SigninContext& context,
                                                             std::string_view start_address) {
    auto lock = lib::acquire_device_lock(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(StartFallback::busy);
    }
    auto loaded = lib::load_shared_record(context.entry_id(), *context.store);
    if (!loaded) {
        return std::unexpected(StartFallback::no_vault);
    }
    if (!*loaded) {
        return std::unexpected(StartFallback::no_record);
    }
    const lib::SharedRecord& stored = **loaded;
    auto renewed = lib::request_refresh(context.client, stored.refresh_token());
    if (!renewed) {
        return std::unexpected(on_request_failure(context, renewed.error()));
    }
    auto record = lib::SharedRecord::create(stored.user_id(), renewed->refresh_token);
    if (!record || !lib::vault_write(context.entry_id(), record->to_json(), *context.store)) {
        return std::unexpected(StartFallback::no_vault);
    }
    auto ticket = lib::request_ticket(context.client, renewed->token);
    if (!ticket) {
        return std::unexpected(on_request_failure(context, ticket.error()));
    }
    return lib::session_url(context.client.base_address(), *ticket,
                            lib::safe_next_path(start_address));
}

std::expected<std::string, StartFallback> hand_off(std::string_view start_address,
                                                   const lib::SigninSettings& settings) {
    auto dir = lib::signin_dir();
    auto context = lib::make_signin_context(settings, dir);
    // A sign-out made before this start must never make this process's watcher act.
    lib::raise_last_seen_signout(lib::read_signed_out_at(dir));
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
                                  const lib::SigninSettings& settings) {
    if (!lib::shared_signin_enabled()) {
        lib::signin_log("start: off");
        return std::string(start_address);
    }
    // The lock and the context are released inside, before the line is written.
    auto first_address = hand_off(start_address, settings);
    if (!first_address) {
        lib::signin_log("start: own sign-in (" +
                        std::string(start_fallback_word(first_address.error())) + ")");
        return std::string(start_address);
    }
    lib::signin_log("start: shared session \u2192 ticket hand-off");
    return std::move(*first_address);
}

}  // namespace solvane::shell::signin
