#include "signin/sign_out.hpp"

#include "platform/files.hpp"
#include "signin/device_lock.hpp"
#include "signin/signout_marker.hpp"

namespace solvane::signin {

std::expected<bool, SigninError> sign_out_everywhere(SigninContext& context) {
    auto lock = acquire_device_lock(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(to_signin_error(lock.error()));
    }
    const auto id = context.entry_id();
    auto loaded = load_shared_record(id, *context.store);
    if (!loaded) {
        return std::unexpected(SigninError::no_vault);
    }
    const bool had_record = loaded->has_value();
    if (had_record) {
        request_logout(context.client, (*loaded)->refresh_token());
    }
    if (!vault_delete(id, *context.store)) {
        return std::unexpected(SigninError::no_vault);
    }
    (void)platform::create_private_directory(context.dir);
    const auto stamp = next_signout_stamp(now_ms(), read_signed_out_at(context.dir));
    (void)write_signed_out_at(context.dir, stamp);
    release_device_lock(*lock);
    return had_record;
}

}  // namespace solvane::signin
