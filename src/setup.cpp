#include "setup.hpp"

#include "boot_language.hpp"
#include "exit_status.hpp"
#include "init_script.hpp"
#include "offline/offline_page.hpp"
#include "platform/process.hpp"
#include "shell_signin/signed_out_watch.hpp"
#include "shell_signin/startup_policy.hpp"
#include "signin/signin_context.hpp"
#include "title.hpp"
#include "update/update_slot.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell {

std::optional<framework::WindowAddress> main_window_address(std::string_view first_address) {
    if (!first_address.starts_with("http")) {
        return framework::EmbeddedPage{"index.html"};
    }
    auto parsed = urlkit::parse(first_address);
    if (!parsed) {
        return std::nullopt;
    }
    return framework::ExternalUrl{parsed->href()};
}

framework::WindowSpec main_window_spec(framework::WindowAddress address, std::string title,
                                       std::string init_script) {
    framework::WindowSpec spec;
    spec.label = "main";
    spec.address = std::move(address);
    spec.title = std::move(title);
    spec.inner_size = {1280, 800};
    spec.min_inner_size = framework::LogicalSize{480, 360};
    spec.maximized = true;
    spec.visible = true;
    spec.drag_drop_handler = false;
    spec.init_scripts = {std::move(init_script)};
    return spec;
}

std::expected<void, framework::Error> setup_app(const framework::ShellHandle& app,
                                                SetupInputs inputs) {
    app.manage(UpdateSlot{});

    const std::string first_address = shell_signin::shared_signin_startup(inputs.start_address);
    auto address = main_window_address(first_address);
    if (!address) {
        platform::end_process_with_message("invalid start address", fatal_status);
    }
    const std::string language = boot_language(app.context().config);
    auto spec = main_window_spec(std::move(*address), std::move(inputs.title),
                                 main_init_script(inputs.start_address, language));
    auto window = app.build_window(std::move(spec));
    if (!window) {
        return std::unexpected(window.error());
    }

    if (inputs.start_address.starts_with("http")) {
        OfflinePageState offline{localized_title(), inputs.start_address};
        // When the work cannot be handed over, the built-in error page stays.
        window->run_on_ui_thread([window = *window, offline = std::move(offline)]() mutable {
            install_offline_page_handler(window, std::move(offline));
        });
    }

    if (signin::shared_signin_enabled()) {
        shell_signin::start_signed_out_elsewhere_watch(*window, inputs.start_address);
    }
    return {};
}

}  // namespace solvane::shell
