#pragma once
// One command call from a page, its arguments, and its reply (given exactly once).

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/app.hpp"
#include "framework/window.hpp"

namespace framework {

// A reply: Ok with a JSON value, or Err with a text the page sees as the rejection reason.
using CommandReply = std::expected<nlohmann::json, std::string>;

// Raw bytes sent by a page in place of a JSON arguments object.
struct RawPayload {
    std::vector<std::uint8_t> bytes;
};
using CommandArgs = std::variant<nlohmann::json, RawPayload>;

// The argument kinds a command reads by type: a required string, copied or viewed in place (the
// view lasts as long as the call's arguments), and optional strings, numbers and whole numbers
// from 0 to 2^64 - 1, where a missing or null argument is not given (nullopt).
template <class T>
concept ArgumentKind = std::same_as<T, std::string> || std::same_as<T, std::string_view> ||
    std::same_as<T, std::optional<std::string>> || std::same_as<T, std::optional<double>> ||
    std::same_as<T, std::optional<std::uint64_t>>;

// Delivers one reply to the page; the transport provides it. Called at most once.
using ReplySink = std::function<void(CommandReply)>;

class CommandCall {
public:
    CommandCall(std::string command, CommandArgs args, std::optional<ShellWindow> window,
                ShellHandle app, ReplySink sink);
    CommandCall(CommandCall&&) noexcept;
    CommandCall& operator=(CommandCall&&) noexcept;
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;
    // A call dropped without a reply is answered with an error, so the page never waits forever.
    ~CommandCall();

    const std::string& command() const { return command_; }
    const CommandArgs& args() const { return args_; }
    const ShellHandle& app() const { return app_; }

    // Argument extraction. Each error is the framework's argument error naming the key and the
    // command. An optional argument that is missing or null is not given (nullopt).
    std::expected<std::string, std::string> required_string(std::string_view key) const;
    // The same argument without a copy: the view lasts as long as the call's arguments.
    std::expected<std::string_view, std::string> required_string_view(std::string_view key) const;
    std::expected<std::optional<std::string>, std::string> optional_string(
        std::string_view key) const;
    std::expected<std::optional<double>, std::string> optional_number(std::string_view key) const;
    // A whole number from 0 to 2^64 - 1.
    std::expected<std::optional<std::uint64_t>, std::string> optional_whole_number(
        std::string_view key) const;
    // One argument by kind.
    template <ArgumentKind T>
    std::expected<T, std::string> argument(std::string_view key) const {
        if constexpr (std::same_as<T, std::string>) {
            return required_string(key);
        } else if constexpr (std::same_as<T, std::string_view>) {
            return required_string_view(key);
        } else if constexpr (std::same_as<T, std::optional<std::string>>) {
            return optional_string(key);
        } else if constexpr (std::same_as<T, std::optional<double>>) {
            return optional_number(key);
        } else {
            return optional_whole_number(key);
        }
    }

    // The arguments under `keys`, each of the kind in the same place, read in order:
    // `call.arguments<std::string, std::optional<double>>("text", "rate")`. The error is the
    // first argument's that is wrong.
    template <ArgumentKind... Kinds>
    std::expected<std::tuple<Kinds...>, std::string> arguments(
        std::conditional_t<true, std::string_view, Kinds>... keys) const {
        std::optional<std::string> error;
        const auto take = [&]<class T>(std::string_view key) -> T {
            if (error) {
                return T{};
            }
            auto value = argument<T>(key);
            if (!value) {
                error = std::move(value.error());
                return T{};
            }
            return std::move(*value);
        };
        // A braced list is evaluated from left to right, so the first wrong argument is named.
        std::tuple<Kinds...> values{take.template operator()<Kinds>(keys)...};
        if (error) {
            return std::unexpected(std::move(*error));
        }
        return values;
    }

    // The calling window; an error when the call came from no window's single webview.
    std::expected<ShellWindow, std::string> calling_window() const;

    // Answers the call. Later calls do nothing.
    void reply(CommandReply reply);
    void resolve(nlohmann::json value) { reply(std::move(value)); }
    void reject(std::string error) { reply(std::unexpected(std::move(error))); }
    bool answered() const;

private:
    std::string command_;
    CommandArgs args_;
    std::optional<ShellWindow> window_;
    ShellHandle app_;
    ReplySink sink_;
};

// The framework's argument error wording.
std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view problem);

}  // namespace framework
