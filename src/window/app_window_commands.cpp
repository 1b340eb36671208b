#include "window/app_window_commands.hpp"

#include "panel_address.hpp"
#include "platform/executable.hpp"
#include "platform/process.hpp"

namespace solvane::shell {

std::expected<std::string, std::string> app_window_address(std::string_view url,
                                                           std::string_view panel_url) {
    auto checked = address_on_panel_host(url, panel_url);
    if (!checked) {
        switch (checked.error()) {
            case PanelHostRefusal::no_panel_address:
                return std::unexpected(std::string("ormel_open_app_window: no panel address"));
            case PanelHostRefusal::bad_address:
                return std::unexpected(std::string("bad address"));
            case PanelHostRefusal::foreign_host:
                return std::unexpected(std::string("foreign host refused"));
        }
    }
    return std::move(checked->address);
}

framework::CommandReply ormel_open_app_window(std::string_view url) {
    auto address = app_window_address(url, PANEL_URL);
    if (!address) {
        return std::unexpected(address.error());
    }
    auto executable = platform::own_executable_path();
    if (!executable) {
        return std::unexpected(executable.error().text());
    }
    platform::ProcessSpec second_copy{
        .program = executable->string(),
        .arguments = {std::move(*address)},
        .input = platform::StreamMode::inherit,
        .output = platform::StreamMode::inherit,
        .error = platform::StreamMode::inherit,
        .no_console_window = false,
    };
    if (auto started = platform::start_detached(second_copy); !started) {
        return std::unexpected(started.error().text());
    }
    return nullptr;
}

namespace commands {

void open_app_window(framework::CommandCall& call) {
    auto url = call.required_string("url");
    if (!url) {
        call.reject(std::move(url.error()));
        return;
    }
    call.reply(ormel_open_app_window(*url));
}

}  // namespace commands

}  // namespace solvane::shell
