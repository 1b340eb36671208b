#include "signin_commands.hpp"

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>
#include <string_view>
#include <utility>

#include "page_reset.hpp"
#include "panel_address.hpp"
#include "panel_window.hpp"
#include "signin/credential_entry.hpp"
#include "signin/device_lock.hpp"
#include "signin/http_client.hpp"
#include "signin/shared_record.hpp"
#include "signin/sign_out.hpp"
#include "signin/signin_dir.hpp"
#include "signin/signin_log.hpp"
#include "signin/signout_marker.hpp"
#include "signin_settings.hpp"
#include "textkit/white_space.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell::shell_signin {
namespace {

constexpr std::string_view not_main_panel_window = "no";
constexpr std::string_view task_not_joined = "worker";

bool is_blank(std::string_view text) {
    return textkit::trim_white_space(text).empty();
}

// Stores a session received from the server as the shared record, replacing the earlier one.
SigninAnswer store_session(signin::SigninContext& context, const signin::ClientSession& session) {
    auto record = signin::SharedRecord::create(session.user_id, session.refresh_token);
    if (!record) {
        return std::unexpected(SigninError::no_vault);
    }
    if (!signin::vault_write(context.entry_id(), record->to_json(), *context.store)) {
        return std::unexpected(SigninError::no_vault);
    }
    return true;
}

// Under the device lock: a session for the ticket, stored.
SigninAnswer adopt_ticket(signin::SigninContext& context, std::string_view ticket) {
    auto session = signin::client_session(context.client, ticket);
    if (!session) {
        return std::unexpected(signin::to_signin_error(session.error()));
    }
    return store_session(context, *session);
}

// `work`'s result under the device lock; busy when the lock is not taken.
SigninAnswer under_device_lock(signin::SigninContext& context,
                               const std::function<SigninAnswer()>& work) {
    auto lock = signin::acquire_device_lock(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(signin::to_signin_error(lock.error()));
    }
    return work();
}

SigninAnswer mint_with(signin::SigninContext& context, const std::string& access_token) {
    // Only the test is made on the trimmed text; the server gets the token as received.
    if (is_blank(access_token)) {
        return std::unexpected(SigninError::bad_token);
    }
    return under_device_lock(context, [&]() -> SigninAnswer {
        auto ticket = signin::request_ticket(context.client, access_token);
        if (!ticket) {
            return std::unexpected(signin::to_signin_error(ticket.error()));
        }
        return adopt_ticket(context, *ticket);
    });
}

SigninAnswer adopt_with(signin::SigninContext& context, const std::string& ticket) {
    if (is_blank(ticket)) {
        return std::unexpected(SigninError::bad_ticket);
    }
    return under_device_lock(context, [&] { return adopt_ticket(context, ticket); });
}

// Runs `work` with a context of its own, dropped (the lock with it) before the outcome is
// logged under `name`.
TaskOutcome with_context(const SigninSettings& settings, std::filesystem::path dir,
                         std::string_view name, std::string_view written,
                         const std::function<SigninAnswer(signin::SigninContext&)>& work) {
    SigninAnswer result;
    {
        auto context = signin::make_signin_context(settings, std::move(dir));
        if (!context) {
            return std::nullopt;
        }
        result = work(*context);
    }
    std::string message(name);
    message += ": ";
    message += result ? written : signin::signin_error_word(result.error());
    signin::signin_log(message);
    return result;
}

// Runs `work` where it was started, a failure that escapes it counting as not run to its end.
asio::awaitable<TaskOutcome> run_guarded(std::function<TaskOutcome()> work) {
    try {
        co_return work();
    } catch (...) {
        co_return std::nullopt;
    }
}

// Runs a blocking body on the blocking pool and waits for it without holding the async worker.
// (The coroutines here keep every object that lives across a suspension in a named local: a
// temporary in a co_await expression is not reliably destroyed exactly once by this compiler.)
asio::awaitable<TaskOutcome> on_blocking_pool(asio::thread_pool& pool,
                                              std::function<TaskOutcome()> work) {
    auto joined = asio::co_spawn(pool, run_guarded(std::move(work)), asio::use_awaitable);
    TaskOutcome outcome = co_await std::move(joined);
    co_return outcome;
}

// The calling window when it is the main panel window; else the framework's error, or "no".
std::expected<framework::ShellWindow, std::string> main_panel_caller(
    const framework::CommandCall& call) {
    auto window = call.calling_window();
    if (window && !is_main_panel_window(*window)) {
        return std::unexpected(std::string(not_main_panel_window));
    }
    return window;
}

// Answers "worker" when a task's coroutine is destroyed before it answered: its blocking work
// was abandoned (the pools are shutting down).
class WorkerOnAbandon {
public:
    explicit WorkerOnAbandon(framework::CommandCall& call) : call_(call) {}
    WorkerOnAbandon(const WorkerOnAbandon&) = delete;
    WorkerOnAbandon& operator=(const WorkerOnAbandon&) = delete;
    ~WorkerOnAbandon() {
        if (!call_.answered()) {
            call_.reject(std::string(task_not_joined));
        }
    }

private:
    framework::CommandCall& call_;
};

// The shared part of both forget commands: false at once when the shared sign-in is off.
asio::awaitable<TaskOutcome> forget_shared_signin(const framework::ShellHandle& app) {
    if (!signin::shared_signin_enabled()) {
        co_return SigninAnswer(false);
    }
    std::function<TaskOutcome()> work = [settings = program_signin_settings(),
                                         dir = signin::signin_dir()] {
        return forget_signin_task(settings, dir);
    };
    auto joined = on_blocking_pool(app.blocking_pool(), std::move(work));
    TaskOutcome outcome = co_await std::move(joined);
    co_return outcome;
}

using BlockingBody = TaskOutcome (*)(const SigninSettings&, const std::string&,
                                     std::filesystem::path);

// Mint and share: one shape, two arguments.
asio::awaitable<void> mint_or_share(framework::CommandCall call, std::string_view key,
                                    BlockingBody body) {
    WorkerOnAbandon guard(call);
    auto window = call.calling_window();
    if (!window) {
        call.reject(std::move(window.error()));
        co_return;
    }
    auto argument = call.required_string(key);
    if (!argument) {
        call.reject(std::move(argument.error()));
        co_return;
    }
    if (!is_main_panel_window(*window)) {
        call.reject(std::string(not_main_panel_window));
        co_return;
    }
    if (!signin::shared_signin_enabled()) {
        call.resolve(false);
        co_return;
    }
    std::function<TaskOutcome()> work =
        [settings = program_signin_settings(), argument = std::move(*argument),
         dir = signin::signin_dir(), body] { return body(settings, argument, dir); };
    auto joined = on_blocking_pool(call.app().blocking_pool(), std::move(work));
    const TaskOutcome outcome = co_await std::move(joined);
    call.reply(task_reply(outcome));
}

// What forget-here does to its own window after a sign-out: its watcher is told the new stamp
// first, then the window's browsing data go and it shows the panel address.
void forget_here_page_steps(const framework::ShellWindow& window) {
    signin::raise_last_seen_signout(signin::read_signed_out_at(signin::signin_dir()));
    signin::signin_log("forget: this app clears its cookies now");
    if (auto panel = urlkit::parse(PANEL_URL)) {
        static_cast<void>(clear_browsing_data_then_navigate(window, panel->href()));
    } else {
        static_cast<void>(window.clear_browsing_data({}));
    }
}

}  // namespace

TaskOutcome mint_signin_task(const SigninSettings& settings, const std::string& access_token,
                             std::filesystem::path dir) {
    return with_context(settings, std::move(dir), "mint", "shared record written",
                        [&access_token](signin::SigninContext& context) {
                            return mint_with(context, access_token);
                        });
}

TaskOutcome adopt_signin_task(const SigninSettings& settings, const std::string& ticket,
                              std::filesystem::path dir) {
    return with_context(
        settings, std::move(dir), "adopt", "shared record written",
        [&ticket](signin::SigninContext& context) { return adopt_with(context, ticket); });
}

TaskOutcome forget_signin_task(const SigninSettings& settings, std::filesystem::path dir) {
    SigninAnswer result;
    {
        auto context = signin::make_signin_context(settings, std::move(dir));
        if (!context) {
            return std::nullopt;
        }
        result = signin::sign_out_everywhere(*context);
    }
    if (result) {
        signin::signin_log(*result ? "forget: record removed" : "forget: no record");
    } else {
        signin::signin_log("forget: " + std::string(signin::signin_error_word(result.error())));
    }
    return result;
}

bool signin_state(const SigninSettings& settings) {
    if (!signin::shared_signin_enabled()) {
        return false;
    }
    auto loaded = signin::load_shared_record(signin::vault_entry_id(settings.service));
    return loaded && loaded->has_value();
}

framework::CommandReply task_reply(const TaskOutcome& outcome) {
    if (!outcome) {
        return std::unexpected(std::string(task_not_joined));
    }
    if (!*outcome) {
        return std::unexpected(std::string(signin::signin_error_word(outcome->error())));
    }
    return **outcome;
}

}  // namespace solvane::shell::shell_signin

namespace solvane::shell::commands {

asio::awaitable<void> signin_mint(framework::CommandCall call) {
    return shell_signin::mint_or_share(std::move(call), "access", &shell_signin::mint_signin_task);
}

asio::awaitable<void> signin_share(framework::CommandCall call) {
    return shell_signin::mint_or_share(std::move(call), "ticket", &shell_signin::adopt_signin_task);
}

void signin_state(framework::CommandCall& call) {
    auto window = shell_signin::main_panel_caller(call);
    if (!window) {
        call.reject(std::move(window.error()));
        return;
    }
    const bool signed_in = shell_signin::signin_state(shell_signin::program_signin_settings());
    call.resolve(nlohmann::json{{"signed_in", signed_in}});
}

asio::awaitable<void> signin_forget(framework::CommandCall call) {
    shell_signin::WorkerOnAbandon guard(call);
    auto joined = shell_signin::forget_shared_signin(call.app());
    const shell_signin::TaskOutcome outcome = co_await std::move(joined);
    call.reply(shell_signin::task_reply(outcome));
}

asio::awaitable<void> signin_forget_here(framework::CommandCall call) {
    shell_signin::WorkerOnAbandon guard(call);
    auto window = shell_signin::main_panel_caller(call);
    if (!window) {
        call.reject(std::move(window.error()));
        co_return;
    }
    auto joined = shell_signin::forget_shared_signin(call.app());
    const shell_signin::TaskOutcome outcome = co_await std::move(joined);
    if (outcome && *outcome) {
        shell_signin::forget_here_page_steps(*window);
    }
    call.reply(shell_signin::task_reply(outcome));
}

}  // namespace solvane::shell::commands
