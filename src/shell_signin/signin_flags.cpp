#include "signin_flags.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "signin/credential_entry.hpp"
#include "signin/sign_out.hpp"
#include "signin_settings.hpp"

namespace solvane::shell::shell_signin {
namespace {

constexpr std::string_view state_flag = "--ormel-signin-state";
constexpr std::string_view signout_flag = "--ormel-signout";

bool has_argument(std::span<const std::string> arguments, std::string_view flag) {
    return std::ranges::find(arguments, flag) != arguments.end();
}

FlagAnswer state_answer(const signin::SigninSettings& settings) {
    // Only the entry is read: no lock, no request, no change.
    auto loaded = signin::load_shared_record(signin::vault_entry_id(settings.service));
    const bool signed_in = loaded && loaded->has_value();
    return {FlagAnswer::Stream::output,
            std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n", 0};
}

FlagAnswer sign_out_answer(const signin::SigninSettings& settings) {
    std::expected<bool, signin::SigninError> result =
        std::unexpected(signin::SigninError::unavailable);  // no HTTP client could be built
    if (auto context = signin::make_signin_context(settings)) {
        result = signin::sign_out_everywhere(*context);
    }
    if (!result) {
        return {FlagAnswer::Stream::error,
                "shared sign-in: sign-out failed (" +
                    std::string(signin::signin_error_word(result.error())) + ")\n",
                2};
    }
    return {FlagAnswer::Stream::output,
            std::string("shared sign-in: signed out (") +
                (*result ? "record removed" : "no record") + ")\n",
            0};
}

void print(const FlagAnswer& answer) {
    std::FILE* stream = answer.stream == FlagAnswer::Stream::output ? stdout : stderr;
    std::fwrite(answer.line.data(), 1, answer.line.size(), stream);
    std::fflush(stream);
}

}  // namespace

bool has_signin_flag(std::span<const std::string> arguments) {
    return has_argument(arguments, state_flag) || has_argument(arguments, signout_flag);
}

std::optional<FlagAnswer> answer_signin_flags(std::span<const std::string> arguments,
                                              const signin::SigninSettings& settings) {
    if (has_argument(arguments, state_flag)) {
        return state_answer(settings);
    }
    if (has_argument(arguments, signout_flag)) {
        return sign_out_answer(settings);
    }
    return std::nullopt;
}

std::optional<int> run_signin_flags(std::span<const std::string> arguments) {
    if (!has_signin_flag(arguments)) {
        return std::nullopt;
    }
    const auto answer = answer_signin_flags(arguments, program_signin_settings());
    print(*answer);
    return answer->exit_status;
}

}  // namespace solvane::shell::shell_signin
