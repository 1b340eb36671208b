#include "window/window_commands.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "panel_address.hpp"
#include "quoted_form.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell {

namespace {

constexpr framework::LogicalSize DEFAULT_SIZE{1280, 800};
constexpr framework::LogicalSize MAXIMUM_SIZE{7680, 4320};
constexpr std::size_t MAXIMUM_LABEL_LENGTH = 48;

bool is_label_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// How one operation of a row counts: a decisive one that fails ends the command with its
// error; an ignored one may fail without effect.
enum class Weight { decisive, ignored };

struct Step {
    framework::WindowOp op;
    Weight weight;
};

std::optional<std::vector<Step>> steps_of(std::string_view op, framework::LogicalSize size) {
    using namespace framework::op;
    if (op == "size") {
        // A failed resize ends the row, so the centring runs only after an accepted one.
        return std::vector<Step>{{SetFullscreen{false}, Weight::ignored},
                                 {Unmaximize{}, Weight::ignored},
                                 {SetSize{size}, Weight::decisive},
                                 {Center{}, Weight::ignored}};
    }
    if (op == "close") {
        return std::vector<Step>{{Close{}, Weight::decisive}};
    }
    if (op == "front") {
        return std::vector<Step>{{Show{}, Weight::ignored}, {SetFocus{}, Weight::decisive}};
    }
    if (op == "framed") {
        return std::vector<Step>{{SetDecorations{true}, Weight::decisive}};
    }
    if (op == "frameless") {
        return std::vector<Step>{{SetDecorations{false}, Weight::decisive}};
    }
    if (op == "maximize") {
        return std::vector<Step>{{Maximize{}, Weight::decisive}};
    }
    if (op == "fullscreen") {
        return std::vector<Step>{{SetFullscreen{true}, Weight::decisive}};
    }
    return std::nullopt;
}

struct WindowCtlArguments {
    framework::ShellWindow window;
    std::string op;
    std::optional<double> width;
    std::optional<double> height;
};

std::expected<WindowCtlArguments, std::string> take_window_ctl_arguments(
    const framework::CommandCall& call) {
    auto window = call.calling_window();
    if (!window) {
        return std::unexpected(std::move(window.error()));
    }
    auto read = call.arguments<std::string, std::optional<double>, std::optional<double>>(
        "op", "width", "height");
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [op, width, height] = *read;
    return WindowCtlArguments{std::move(*window), std::move(op), width, height};
}

std::expected<OpenWindowRequest, std::string> take_open_window_arguments(
    const framework::CommandCall& call) {
    auto read = call.arguments<std::string, std::optional<double>, std::optional<double>,
                               std::optional<std::string>, std::optional<std::string>>(
        "url", "width", "height", "label", "title");
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [url, width, height, label, title] = *read;
    return OpenWindowRequest{.url = std::move(url),
                             .width = width,
                             .height = height,
                             .label = std::move(label),
                             .title = std::move(title)};
}

}  // namespace

framework::LogicalSize clamped_window_size(std::optional<double> width,
                                           std::optional<double> height,
                                           framework::LogicalSize lower) {
    return {std::clamp(width.value_or(DEFAULT_SIZE.width), lower.width, MAXIMUM_SIZE.width),
            std::clamp(height.value_or(DEFAULT_SIZE.height), lower.height, MAXIMUM_SIZE.height)};
}

std::string clean_window_label(std::optional<std::string_view> label) {
    std::string kept;
    for (char c : label.value_or(DEFAULT_WINDOW_LABEL)) {
        if (kept.size() == MAXIMUM_LABEL_LENGTH) {
            break;
        }
        if (is_label_character(c)) {
            kept += c;
        }
    }
    return kept.empty() ? std::string(DEFAULT_WINDOW_LABEL) : kept;
}

std::string default_window_title(std::optional<std::string> title) {
    return title ? std::move(*title) : std::string(DEFAULT_WINDOW_TITLE);
}

framework::CommandReply window_ctl(std::string_view op, std::optional<double> width,
                                   std::optional<double> height, const RunWindowOp& run) {
    auto steps = steps_of(op, clamped_window_size(width, height, RESIZE_MINIMUM));
    if (!steps) {
        return std::unexpected(std::string("ormel_window_ctl: unknown op"));
    }
    for (const auto& step : *steps) {
        auto done = run(step.op);
        if (!done && step.weight == Weight::decisive) {
            return std::unexpected(std::move(done.error().message));
        }
    }
    return nullptr;
}

std::string panel_init_script(std::string_view serialised_panel_address,
                              std::string_view bridge_script) {
    const std::string panel = quoted_form(serialised_panel_address);
    const std::array<TemplateValue, 2> values{TemplateValue{"panel_address", panel},
                                              TemplateValue{"bridge_script", bridge_script}};
    return fill_template(PANEL_INIT_TEMPLATE, values);
}

std::expected<PanelWindowAddress, std::string> panel_window_address(std::string_view url,
                                                                    std::string_view panel_url) {
    auto checked = address_on_panel_host(url, panel_url);
    if (!checked) {
        switch (checked.error()) {
            case PanelHostRefusal::no_panel_address:
                return std::unexpected(std::string("ormel_open_window: no panel address"));
            case PanelHostRefusal::bad_address:
                return std::unexpected(std::string("ormel_open_window: bad address"));
            case PanelHostRefusal::foreign_host:
                return std::unexpected(std::string("ormel_open_window: foreign host refused"));
        }
    }
    return std::move(*checked);
}

framework::WindowSpec panel_window_spec(const OpenWindowRequest& request,
                                        const PanelWindowAddress& address) {
    framework::WindowSpec spec;
    spec.label = clean_window_label(request.label);
    spec.address = framework::ExternalUrl{address.address};
    spec.title = default_window_title(request.title);
    spec.inner_size = clamped_window_size(request.width, request.height, BUILD_MINIMUM);
    spec.min_inner_size = std::nullopt;
    spec.focused = true;
    spec.init_scripts = {panel_init_script(address.panel_address)};
    return spec;
}

std::expected<framework::ShellWindow, std::string> build_error_text(
    std::expected<framework::ShellWindow, framework::Error> built) {
    if (!built) {
        return std::unexpected(std::move(built.error().message));
    }
    return std::move(*built);
}

framework::CommandReply ormel_window_ctl(const framework::ShellWindow& window, std::string_view op,
                                         std::optional<double> width,
                                         std::optional<double> height) {
    return window_ctl(op, width, height,
                      [&window](framework::WindowOp operation) { return window.run(operation); });
}

framework::CommandReply ormel_open_window(const framework::ShellHandle& app,
                                          const OpenWindowRequest& request) {
    auto address = panel_window_address(request.url, PANEL_URL);
    if (!address) {
        return std::unexpected(std::move(address.error()));
    }
    const std::string label = clean_window_label(request.label);
    if (auto open = app.get_window(label)) {
        // Brought forward as it is: its address, title and size stay.
        static_cast<void>(open->run(framework::op::Show{}));
        static_cast<void>(open->run(framework::op::SetFocus{}));
        return nullptr;
    }
    auto built = build_error_text(app.build_window(panel_window_spec(request, *address)));
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    static_cast<void>(built->run(framework::op::SetFocus{}));
    return nullptr;
}

namespace commands {

asio::awaitable<void> window_ctl(framework::CommandCall call) {
    auto arguments = take_window_ctl_arguments(call);
    if (!arguments) {
        call.reject(std::move(arguments.error()));
        co_return;
    }
    call.reply(
        ormel_window_ctl(arguments->window, arguments->op, arguments->width, arguments->height));
}

asio::awaitable<void> open_window(framework::CommandCall call) {
    auto request = take_open_window_arguments(call);
    if (!request) {
        call.reject(std::move(request.error()));
        co_return;
    }
    call.reply(ormel_open_window(call.app(), *request));
}

}  // namespace commands

}  // namespace solvane::shell
