#include "startup.hpp"

#include <optional>

#include "context/built_in_context.hpp"
#include "dispatch.hpp"
#include "environment.hpp"
#include "exit_status.hpp"
#include "framework/app.hpp"
#include "panel_address.hpp"
#include "platform/process.hpp"
#include "setup.hpp"
#include "shell_signin/signin_flags.hpp"
#include "solvane/build_settings.hpp"
#include "title.hpp"

namespace solvane::shell {
namespace {

constexpr std::size_t context_stack_bytes = std::size_t{8} * 1024 * 1024;

// Entry of the context thread: leaves the built context where `main` picks it up.
void context_thread_main(framework::AssetTable assets,
                         std::optional<framework::AppContext>& result) {
    result = build_app_on_big_stack(std::move(assets));
}

// The hosts that may present the generated test certificate. Only the test build has one.
std::vector<std::string> test_certificate_hosts() {
    return {std::string(build::home_host), std::string(build::second_host),
            "sub." + std::string(build::second_host), "127.0.0.1"};
}

}  // namespace

bool invoke_handler_shim(framework::CommandCall& call) {
    return dispatch_command(call);
}

framework::AppContext build_app_on_big_stack(framework::AssetTable assets) {
    return context::build_app_context(std::move(assets));
}

int run_shell(std::vector<std::string> arguments) {
    if (auto status = shell_signin::run_signin_flags(arguments)) {
        return *status;
    }

    apply_webkit_environment_defaults();
    std::string start_address = choose_start_address(arguments);
    std::string title = localized_title();

    std::optional<framework::AppContext> app_context;
    auto joined = platform::run_on_thread_with_stack(
        context_stack_bytes, "app-context",
        [&app_context, assets = context::embedded_asset_table()]() mutable {
            context_thread_main(std::move(assets), app_context);
        });
    if (!joined) {
        platform::end_process_with_message(
            "unable to create thread with 8MiB stack: " + joined.error().text(), failure_status);
    }
    if (!app_context) {
        platform::end_process_with_message("the application context failed during creation",
                                           fatal_status);
    }

    framework::AppBuilder builder;
    builder.context(std::move(*app_context))
        .invoke_handler(&invoke_handler_shim)
        .setup([inputs = SetupInputs{std::move(title), std::move(start_address)}](
                   const framework::ShellHandle& app) mutable {
            return setup_app(app, std::move(inputs));
        });
    if (!build::trusted_test_certificate.empty()) {
        builder.trust_certificate(std::string(build::trusted_test_certificate),
                                  test_certificate_hosts());
    }
    auto status = builder.run();
    if (!status) {
        platform::end_process_with_message(
            "error while running ormel desktop shell: " + status.error().message, failure_status);
    }
    return *status;
}

}  // namespace solvane::shell
