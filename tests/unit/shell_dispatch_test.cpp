// The command table: exact names, and calls refused by their argument before anything starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "context/access.hpp"
#include "dispatch.hpp"
#include "framework/detail/app_state.hpp"

namespace solvane::shell {
namespace {

TEST(CommandTable, MatchesWholeNamesExactly) {
    struct Case {
        const char* name;
        bool handled;
    };
    const Case cases[] = {
        {"ormel_gate_open", true},
        {"ormel_gate_show", true},
        {"ormel_app_ready", true},
        {"ormel_open_app_window", true},
        {"ormel_window_ctl", true},
        {"ormel_open_window", true},
        {"ormel_window_ctl ", false},
        {"Ormel_open_window", false},
        {"tts_available", true},
        {"tts_speak", true},
        {"tts_stop", true},
        {"tts_Speak", false},
        {"ormel_update_begin", true},
        {"ormel_update_chunk", true},
        {"ormel_update_install", true},
        {"ormel_update", false},
        {"Ormel_gate_open", false},
        {"ORMEL_GATE_OPEN", false},
        {"ormel_gate_open ", false},
        {" ormel_gate_open", false},
        {"ormel_gate", false},
        {"ormel_gate_openx", false},
        {"plugin:ormel_gate_open", false},
        {"", false},
        {"zelk_devtools", false},
        {"zelk_private_window", false},
        {"zelk_set_options", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_command(c.name) != nullptr, c.handled) << "'" << c.name << "'";
    }
}

TEST(CommandTable, HoldsOnlyGrantedShellCommands) {
    for (const auto& entry : COMMAND_TABLE) {
        EXPECT_TRUE(entry.name.starts_with("ormel_") || entry.name.starts_with("tts_"))
            << entry.name;
        EXPECT_NE(std::ranges::find(context::program_commands, entry.name),
                  context::program_commands.end())
            << entry.name << " is not in the grant";
        EXPECT_EQ(std::ranges::count(COMMAND_TABLE, entry.name, &CommandEntry::name), 1)
            << entry.name;
    }
}

// A call from no window, whose single reply is kept.
struct RecordedCall {
    std::optional<framework::CommandReply> reply;
    int replies = 0;
};

bool dispatch(const std::string& command, nlohmann::json args, RecordedCall& record) {
    framework::CommandCall call(command, std::move(args), std::nullopt,
                                framework::ShellHandle(nullptr),
                                [&record](framework::CommandReply reply) {
                                    record.reply = std::move(reply);
                                    ++record.replies;
                                });
    return dispatch_command(call);
}

TEST(DispatchCommand, OpenAppWindowRefusalsStartNothing) {
    struct Case {
        const char* what;
        nlohmann::json args;
        std::string error;
    };
    const Case cases[] = {
        {"http", {{"url", "http://localhost/app/solvane"}}, "foreign host refused"},
        {"another host", {{"url", "https://second.localhost/"}}, "foreign host refused"},
        {"relative", {{"url", "/app/solvane"}}, "bad address"},
    };
    for (const auto& c : cases) {
        RecordedCall record;
        ASSERT_TRUE(dispatch("ormel_open_app_window", c.args, record)) << c.what;
        ASSERT_EQ(record.replies, 1) << c.what;
        ASSERT_FALSE(record.reply->has_value()) << c.what;
        EXPECT_EQ(record.reply->error(), c.error) << c.what;
    }
}

TEST(DispatchCommand, ArgumentErrorsNameTheKeyAndTheCommand) {
    struct Case {
        const char* command;
        nlohmann::json args;
        const char* key;
    };
    const Case cases[] = {
        {"ormel_open_app_window", {{"url", 5}}, "url"},
        {"ormel_open_app_window", nlohmann::json::object(), "url"},
        {"ormel_open_app_window", {{"url", nullptr}}, "url"},
        {"ormel_gate_open", nlohmann::json::object(), nullptr},
        {"ormel_app_ready", nlohmann::json::object(), nullptr},
        {"ormel_update_begin", nlohmann::json::object(), "filename"},
        {"ormel_update_begin", {{"filename", 7}}, "filename"},
        {"ormel_update_begin", {{"filename", "Setup.exe"}, {"total", -1}}, "total"},
        {"ormel_update_begin", {{"filename", "Setup.exe"}, {"total", 1.5}}, "total"},
        {"ormel_update_begin", {{"filename", "Setup.exe"}, {"total", "10"}}, "total"},
        {"ormel_update_chunk", nlohmann::json::object(), "data"},
        {"ormel_update_chunk", {{"data", nullptr}}, "data"},
    };
    for (const auto& c : cases) {
        RecordedCall record;
        ASSERT_TRUE(dispatch(c.command, c.args, record)) << c.command;
        ASSERT_EQ(record.replies, 1) << c.command;
        ASSERT_FALSE(record.reply->has_value()) << c.command;
        EXPECT_NE(record.reply->error().find(c.command), std::string::npos)
            << record.reply->error();
        if (c.key != nullptr) {
            EXPECT_NE(record.reply->error().find(c.key), std::string::npos)
                << record.reply->error();
        }
    }
}

// A task command's reply and the thread that gave it.
struct TaskReply {
    framework::CommandReply reply;
    std::thread::id thread;
};

// Dispatches a call from no window of a running application's state; the dispatcher must
// return before the task answers on a worker of the async runtime.
TaskReply dispatch_task(const std::string& command, nlohmann::json args) {
    const framework::ShellHandle app(std::make_shared<framework::detail::AppState>());
    auto replies = std::make_shared<std::promise<TaskReply>>();
    auto answered = replies->get_future();
    auto count = std::make_shared<std::atomic<int>>(0);
    framework::CommandCall call(
        command, std::move(args), std::nullopt, app,
        [replies, count](framework::CommandReply reply) {
            if (count->fetch_add(1) == 0) {
                replies->set_value({std::move(reply), std::this_thread::get_id()});
            }
        });
    EXPECT_TRUE(dispatch_command(call)) << command;
    EXPECT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << command;
    TaskReply reply = answered.get();
    EXPECT_EQ(count->load(), 1) << command << " answered once";
    return reply;
}

TEST(DispatchCommand, TaskCommandsAnswerOnceFromTheAsyncRuntime) {
    struct Case {
        const char* what;
        const char* command;
        nlohmann::json args;
        std::string error;  // the whole text, or empty when it is an argument error
        const char* key;    // the key an argument error names
    };
    const Case cases[] = {
        {"no calling window", "ormel_window_ctl", {{"op", "size"}}, "", nullptr},
        {"open: url missing before a bad width",
         "ormel_open_window",
         {{"width", "wide"}},
         "",
         "url"},
        {"open: url of the wrong type", "ormel_open_window", {{"url", 5}}, "", "url"},
        {"open: width of the wrong type",
         "ormel_open_window",
         {{"url", "https://localhost/"}, {"width", "wide"}},
         "",
         "width"},
        {"open: label of the wrong type",
         "ormel_open_window",
         {{"url", "https://localhost/"}, {"label", 1}},
         "",
         "label"},
        {"open: relative",
         "ormel_open_window",
         {{"url", "/app"}},
         "ormel_open_window: bad address",
         nullptr},
        {"open: plain http",
         "ormel_open_window",
         {{"url", "http://localhost/app"}},
         "ormel_open_window: foreign host refused",
         nullptr},
        {"open: another host, label main",
         "ormel_open_window",
         {{"url", "https://elsewhere.example/"}, {"label", "main"}},
         "ormel_open_window: foreign host refused",
         nullptr},
    };
    for (const auto& c : cases) {
        const TaskReply answer = dispatch_task(c.command, c.args);
        EXPECT_NE(answer.thread, std::this_thread::get_id()) << c.what;
        ASSERT_FALSE(answer.reply.has_value()) << c.what;
        if (!c.error.empty()) {
            EXPECT_EQ(answer.reply.error(), c.error) << c.what;
            continue;
        }
        EXPECT_NE(answer.reply.error().find(c.command), std::string::npos) << answer.reply.error();
        if (c.key != nullptr) {
            EXPECT_NE(answer.reply.error().find(c.key), std::string::npos) << answer.reply.error();
        }
    }
}

TEST(DispatchCommand, AnUnknownNameIsNotHandledAndNotAnswered) {
    RecordedCall record;
    {
        framework::CommandCall call("zelk_devtools", nlohmann::json::object(), std::nullopt,
                                    framework::ShellHandle(nullptr),
                                    [&record](framework::CommandReply reply) {
                                        record.reply = std::move(reply);
                                        ++record.replies;
                                    });
        EXPECT_FALSE(dispatch_command(call));
        EXPECT_FALSE(call.answered());
        EXPECT_EQ(record.replies, 0);
    }
}

}  // namespace
}  // namespace solvane::shell
