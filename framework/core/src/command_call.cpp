// One command call: its arguments by kind, and its one reply.
#include <cmath>
#include <utility>

#include "framework/command.hpp"

namespace framework {

namespace {

using json = nlohmann::json;

// 2^64 as a double: the first value past the largest whole number an argument may hold.
constexpr double two_to_the_64 = 18446744073709551616.0;

std::string dropped_error(std::string_view command) {
    return "command `" + std::string(command) + "` ended without a reply";
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view problem) {
    std::string text = "invalid argument `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += problem;
    return text;
}

CommandCall::CommandCall(std::string command, CommandArgs args, std::optional<ShellWindow> window,
                         ShellHandle app, ReplySink sink)
    : command_(std::move(command)),
      args_(std::move(args)),
      window_(std::move(window)),
      app_(std::move(app)),
      sink_(std::move(sink)) {}

CommandCall::CommandCall(CommandCall&& other) noexcept
    : command_(std::move(other.command_)),
      args_(std::move(other.args_)),
      window_(std::move(other.window_)),
      // Copied, not moved: a caller may still read other.app() in the same expression that
      // moves the call into a task (`co_spawn(call.app()…, task(std::move(call)))`).
      app_(other.app_),  // NOLINT(performance-move-constructor-init)
      sink_(std::exchange(other.sink_, nullptr)) {}

CommandCall& CommandCall::operator=(CommandCall&& other) noexcept {
    if (this != &other) {
        if (sink_) {
            reply(std::unexpected(dropped_error(command_)));
        }
        command_ = std::move(other.command_);
        args_ = std::move(other.args_);
        window_ = std::move(other.window_);
        app_ = other.app_;
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

CommandCall::~CommandCall() {
    if (sink_) {
        reply(std::unexpected(dropped_error(command_)));
    }
}

void CommandCall::reply(CommandReply reply) {
    if (!sink_) {
        return;
    }
    ReplySink sink = std::exchange(sink_, nullptr);
    sink(std::move(reply));
}

bool CommandCall::answered() const {
    return !sink_;
}

namespace {

// The value under `key`: nullptr when the key is missing or null (not given); an argument error
// when the arguments are raw bytes or not an object.
std::expected<const json*, std::string> lookup(const CommandArgs& args, std::string_view command,
                                               std::string_view key) {
    const json* object = std::get_if<json>(&args);
    if (object == nullptr) {
        return std::unexpected(
            argument_error(command, key, "expected a JSON object of arguments, got raw bytes"));
    }
    if (object->is_null()) {
        return nullptr;
    }
    if (!object->is_object()) {
        return std::unexpected(argument_error(command, key, "the arguments are not a JSON object"));
    }
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

}  // namespace

std::expected<std::string, std::string> CommandCall::required_string(std::string_view key) const {
    auto value = required_string_view(key);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    return std::string(*value);
}

std::expected<std::string_view, std::string> CommandCall::required_string_view(
    std::string_view key) const {
    auto value = lookup(args_, command_, key);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value == nullptr) {
        return std::unexpected(argument_error(command_, key, "a string is required"));
    }
    if (!(*value)->is_string()) {
        return std::unexpected(argument_error(command_, key, "expected a string"));
    }
    return std::string_view((*value)->get_ref<const json::string_t&>());
}

std::expected<std::optional<std::string>, std::string> CommandCall::optional_string(
    std::string_view key) const {
    auto value = lookup(args_, command_, key);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value == nullptr) {
        return std::optional<std::string>();
    }
    if (!(*value)->is_string()) {
        return std::unexpected(argument_error(command_, key, "expected a string"));
    }
    return (*value)->get<std::string>();
}

std::expected<std::optional<double>, std::string> CommandCall::optional_number(
    std::string_view key) const {
    auto value = lookup(args_, command_, key);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value == nullptr) {
        return std::optional<double>();
    }
    if (!(*value)->is_number()) {
        return std::unexpected(argument_error(command_, key, "expected a number"));
    }
    return (*value)->get<double>();
}

std::expected<std::optional<std::uint64_t>, std::string> CommandCall::optional_whole_number(
    std::string_view key) const {
    auto value = lookup(args_, command_, key);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    if (*value == nullptr) {
        return std::optional<std::uint64_t>();
    }
    const json& number = **value;
    if (number.is_number_unsigned()) {
        return number.get<std::uint64_t>();
    }
    if (number.is_number_integer()) {
        const std::int64_t signed_value = number.get<std::int64_t>();
        if (signed_value >= 0) {
            return static_cast<std::uint64_t>(signed_value);
        }
    }
    // A number written with a fraction or an exponent arrives as a double; it passes when its
    // value is whole and in range (1e3 is 1000, 1.5 is not whole).
    if (number.is_number_float()) {
        const double d = number.get<double>();
        if (std::isfinite(d) && d >= 0 && d < two_to_the_64 && std::trunc(d) == d) {
            return static_cast<std::uint64_t>(d);
        }
    }
    return std::unexpected(
        argument_error(command_, key, "expected a whole number from 0 to 2^64 - 1"));
}

std::expected<ShellWindow, std::string> CommandCall::calling_window() const {
    if (!window_) {
        return std::unexpected(
            argument_error(command_, "window", "the call came from no window's single webview"));
    }
    return *window_;
}

}  // namespace framework
