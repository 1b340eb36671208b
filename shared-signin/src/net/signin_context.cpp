#include "signin/signin_context.hpp"

#include "platform/environment.hpp"
#include "store/signin_dir_name.hpp"
#include "textkit/white_space.hpp"

namespace solvane::signin {

std::optional<SigninContext> make_signin_context(const SigninSettings& settings) {
    return make_signin_context(settings, signin_dir());
}

std::optional<SigninContext> make_signin_context(const SigninSettings& settings,
                                                 std::filesystem::path dir) {
    auto client = signin_http_client(settings.base_address, settings.trusted_certificate);
    if (!client) {
        return std::nullopt;
    }
    auto id = vault_entry_id(settings.service);
    return SigninContext{std::move(id.service), std::move(id.user),
                         std::move(dir),        signin_lock_timeout,
                         std::move(*client),    &platform::system_credential_store()};
}

bool shared_signin_enabled() {
    const auto value = platform::environment_text("ORMEL_SHARED_SIGNIN");
    return !value || textkit::trim_white_space(*value) != "0";
}

}  // namespace solvane::signin
