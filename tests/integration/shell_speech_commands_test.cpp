// The speech commands against recording stand-ins for `which` and "spd-say" on PATH: what runs,
// with which arguments and standard streams, in which order, and what the page is answered.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "recording_tools.hpp"
#include "speech/speech_commands.hpp"

namespace solvane::shell {
namespace {

using nlohmann::json;
using testing::RecordingTools;

// Linux shows an open descriptor as a symbolic link to its target, for example "/dev/null" or the
// path of a file. A descriptor that cannot be read gives an empty string instead of an exception.
std::string fd_target(int fd) {
    std::error_code failed;
    auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failed);
    return failed ? std::string() : target.string();
}

// PATH holds only the stand-ins' folder, so the system's own `which` and "spd-say" are never
// found; standard input is a file of its own, so that inheriting it shows.
class SpeechCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* path = std::getenv("PATH")) {
            saved_path_ = path;
        }
        // Keeps the original standard input open under another number, so that TearDown can put it
        // back.
        saved_stdin_ = ::dup(STDIN_FILENO);
        // The process id keeps test processes that run at the same time from sharing, and
        // removing, one file.
        stdin_file_ =
            std::filesystem::temp_directory_path() / ("speech-stdin-" + std::to_string(::getpid()));
        // The temporary stream closes at the end of the statement, so the line is on disk before
        // the file is opened for reading.
        std::ofstream(stdin_file_).put('\n');
        int fd = ::open(stdin_file_.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }

    void TearDown() override {
        if (saved_path_) {
            ::setenv("PATH", saved_path_->c_str(), 1);
        }
        ::unsetenv(RecordingTools::log_variable);
        ::dup2(saved_stdin_, STDIN_FILENO);
        ::close(saved_stdin_);
        std::filesystem::remove(stdin_file_);
    }

    // Stand-ins for `programs`, alone on PATH.
    static RecordingTools use_tools(const std::vector<std::string>& programs) {
        // Calling this again moves PATH and the log variable to the new set, so runs started later
        // are recorded there and not in the earlier set. Some tests rely on this to change what is
        // installed halfway through.
        auto tools = RecordingTools::make(programs);
        // Not ASSERT_TRUE, which cannot be used in a function that returns a value.
        EXPECT_TRUE(tools);
        ::setenv("PATH", tools->path_before(std::nullopt).c_str(), 1);
        ::setenv(RecordingTools::log_variable, tools->log_file().c_str(), 1);
        // The move must be written out: *tools is not a plain local variable, so returning it
        // would otherwise ask for a copy.
        return std::move(*tools);
    }

    // The streams of a run: standard input inherited or not, then output and error.
    static json streams(bool input_inherited, bool outputs_inherited) {
        const std::string null = "/dev/null";
        return {input_inherited ? fd_target(STDIN_FILENO) : null,
                outputs_inherited ? fd_target(STDOUT_FILENO) : null,
                outputs_inherited ? fd_target(STDERR_FILENO) : null};
    }
    static json probe_run() {
        return {{"program", "which"}, {"args", {"spd-say"}}, {"streams", streams(true, false)}};
    }
    // Unlike the probe and the speaking run, the cancelling run keeps the caller's output and
    // error streams.
    static json cancel_run() {
        return {{"program", "spd-say"}, {"args", {"-C"}}, {"streams", streams(true, true)}};
    }
    // Taking a vector makes "args" a JSON array whatever the number or content of the arguments.
    static json speak_run(std::vector<std::string> args) {
        return {
            {"program", "spd-say"}, {"args", std::move(args)}, {"streams", streams(true, false)}};
    }

    std::optional<std::string> saved_path_;
    int saved_stdin_ = -1;
    std::filesystem::path stdin_file_;
};

TEST_F(SpeechCommands, ProbeAsksWhichWithOutputsToTheNullDevice) {
    auto tools = use_tools({"which", "spd-say"});
    EXPECT_EQ(probe_tts_backend(), std::optional<std::string_view>("spd-say"));
    EXPECT_EQ(tools.runs(), std::vector<json>{probe_run()});
}

TEST_F(SpeechCommands, ProbeFindsNothingWhenWhichFailsOrIsMissing) {
    auto tools = use_tools({"which"});
    EXPECT_EQ(probe_tts_backend(), std::nullopt) << "which exits 1 without spd-say";
    // Now PATH has no `which` to start. The list below still holds one run, the one from the first
    // probe, so the second left no trace.
    tools.remove("which");
    EXPECT_EQ(probe_tts_backend(), std::nullopt) << "no which at all";
    EXPECT_EQ(tools.runs(), std::vector<json>{probe_run()});
}

TEST_F(SpeechCommands, AvailabilityKeepsItsFirstAnswerWhileSpeakProbesAnew) {
    auto tools = use_tools({"which", "spd-say"});
    // Three calls follow but two probes are recorded: the second available() answers from the
    // cache although spd-say is gone, while tts_speak looks again and fails.
    SpeechAvailability cache;
    EXPECT_TRUE(cache.available());
    tools.remove("spd-say");
    EXPECT_TRUE(cache.available());
    EXPECT_EQ(tts_speak("salaam", std::nullopt, std::nullopt),
              framework::CommandReply(std::unexpected(std::string("no tts backend"))));
    EXPECT_EQ(tools.runs(), (std::vector<json>{probe_run(), probe_run()}))
        << "one probe for the cache, one for the speak call";
}

TEST_F(SpeechCommands, AvailabilityWithoutWhichIsFalseForGood) {
    auto tools = use_tools({});
    SpeechAvailability cache;
    EXPECT_FALSE(cache.available());
    // Both programs can be found from here on, yet the cache keeps its earlier "false"; the empty
    // run list shows that it did not even ask.
    auto installed = use_tools({"which", "spd-say"});
    EXPECT_FALSE(cache.available());
    EXPECT_TRUE(installed.runs().empty());
}

TEST_F(SpeechCommands, SpeakProbesCancelsThenStartsTheSpeakingRun) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> lang;
        std::optional<double> rate;
        std::vector<std::string> args;
    };
    // One code point, but two UTF-16 units and four UTF-8 bytes. The limit of 400 must count code
    // points: counting units would keep 200 of these characters, counting bytes 100.
    const std::string astral = "\U0001F600";
    std::string astral_401;
    std::string astral_400;
    for (int i = 0; i < 401; ++i) {
        astral_401 += astral;
        astral_400 += i < 400 ? astral : "";
    }
    // A rate of 1.5 becomes 50, while 1.0 or no rate becomes 0; 5.0 and 1e300 both stop at 100,
    // and 0.0 stops at -90. "fa-IR" is shortened to "fa", and an empty language is still passed as
    // an empty argument. The text comes last and keeps its spaces.
    const Case cases[] = {
        {"defaults", "salaam", std::nullopt, std::nullopt, {"-r", "0", "salaam"}},
        {"language and rate", "salaam", "fa-IR", 1.5, {"-r", "50", "-l", "fa", "salaam"}},
        {"empty language", "hi", "", 0.0, {"-r", "-90", "-l", "", "hi"}},
        {"text beginning with a dash, untrimmed", " -C ", std::nullopt, 5.0, {"-r", "100", " -C "}},
        {"401 astral characters: 400 code points",
         astral_401,
         std::nullopt,
         1.0,
         {"-r", "0", astral_400}},
        {"a rate beyond single precision", "x", std::nullopt, 1e300, {"-r", "100", "x"}},
    };
    for (const auto& c : cases) {
        auto tools = use_tools({"which", "spd-say"});
        EXPECT_EQ(tts_speak(c.text, c.lang, c.rate), framework::CommandReply(nullptr)) << c.what;
        // The speaking run may still be starting when tts_speak returns, so the test waits for
        // three recorded runs instead of reading the list at once.
        EXPECT_EQ(tools.wait_runs(3),
                  (std::vector<json>{probe_run(), cancel_run(), speak_run(c.args)}))
            << c.what;
    }
}

TEST_F(SpeechCommands, SpeakWithWhiteSpaceOnlyRunsNothingAfterTheProbe) {
    // 400 spaces then words: the cut leaves white space only.
    const std::string cases[] = {"", " \n\t\r\v\f\u00A0\u3000", std::string(400, ' ') + "words"};
    for (const auto& text : cases) {
        auto tools = use_tools({"which", "spd-say"});
        EXPECT_EQ(tts_speak(text, "fa-IR", 1.0), framework::CommandReply(nullptr));
        // Waits up to 300 ms for a second run that must not come, which gives a wrongly started
        // one time to be recorded. The reply is still the successful null.
        EXPECT_EQ(tools.wait_runs(2, std::chrono::milliseconds(300)),
                  std::vector<json>{probe_run()});
    }
}

TEST_F(SpeechCommands, SpeakWithoutTheBackEndRejectsAndRunsNothingElse) {
    auto tools = use_tools({"which"});
    EXPECT_EQ(tts_speak("salaam", "fa", 1.0),
              framework::CommandReply(std::unexpected(std::string("no tts backend"))));
    // Asks for one run more than expected, so that a late cancel or speaking run would show up.
    EXPECT_EQ(tools.wait_runs(2, std::chrono::milliseconds(300)), std::vector<json>{probe_run()});
}

TEST_F(SpeechCommands, ASpeakingRunThatCannotStartGivesTheSystemsText) {
    auto tools = use_tools({"which"});
    const auto broken = tools.folder() / "spd-say";
    // The file exists and can be executed, so the probe finds it, but its interpreter does not
    // exist and starting it fails with the system's "No such file or directory". The stream closes
    // within the statement; a file still open for writing could fail with a different error.
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    EXPECT_EQ(tts_speak("salaam", std::nullopt, std::nullopt),
              framework::CommandReply(std::unexpected(std::string("No such file or directory"))));
}

TEST_F(SpeechCommands, StopCancelsOnlyWhereTheBackEndIsFound) {
    auto tools = use_tools({"which", "spd-say"});
    tts_stop();
    // Read without waiting: the cancelling run must have been recorded by the time tts_stop
    // returns.
    EXPECT_EQ(tools.runs(), (std::vector<json>{probe_run(), cancel_run()}));
    auto without = use_tools({"which"});
    tts_stop();
    EXPECT_EQ(without.runs(), std::vector<json>{probe_run()});
}

// A call from no window through the dispatcher, with its one reply.
framework::CommandReply dispatch(const std::string& command, json args) {
    // The callback writes to this local by reference, so the command has to answer before
    // dispatch_command returns. If it does not, the helper returns the error "no reply" instead of
    // reading an empty optional.
    std::optional<framework::CommandReply> reply;
    framework::CommandCall call(
        command, std::move(args), std::nullopt, framework::ShellHandle(nullptr),
        [&reply](framework::CommandReply given) { reply = std::move(given); });
    EXPECT_TRUE(dispatch_command(call)) << command;
    return reply.value_or(std::unexpected(std::string("no reply")));
}

TEST_F(SpeechCommands, DispatchedCallsWithBadArgumentsRunNothing) {
    struct Case {
        json args;
        const char* key;
    };
    // The last case has two bad arguments and expects "text" to be named, which fixes the order in
    // which they are checked.
    const Case cases[] = {
        {json::object(), "text"},
        {{{"text", 5}}, "text"},
        {{{"text", "hi"}, {"lang", 5}}, "lang"},
        {{{"text", "hi"}, {"rate", "1.5"}}, "rate"},
        {{{"text", 5}, {"rate", "1.5"}}, "text"},
    };
    auto tools = use_tools({"which", "spd-say"});
    for (const auto& c : cases) {
        auto reply = dispatch("tts_speak", c.args);
        // ASSERT, because the lines below read error(), which a successful reply does not have.
        ASSERT_FALSE(reply) << c.args.dump();
        EXPECT_NE(reply.error().find(c.key), std::string::npos) << reply.error();
        EXPECT_NE(reply.error().find("tts_speak"), std::string::npos) << reply.error();
    }
    EXPECT_TRUE(tools.runs().empty());
}

TEST_F(SpeechCommands, DispatchedCallsAnswer) {
    auto tools = use_tools({"which", "spd-say"});
    EXPECT_EQ(dispatch("tts_available", json::object()), framework::CommandReply(true));
    EXPECT_EQ(dispatch("tts_stop", json::object()), framework::CommandReply(nullptr));
    // A null language counts as none, so the expected run has no "-l", and the integer 2 is
    // accepted as a rate and becomes 100.
    EXPECT_EQ(dispatch("tts_speak", {{"text", "hi"}, {"lang", nullptr}, {"rate", 2}}),
              framework::CommandReply(nullptr));
    // Six runs in order: one probe for tts_available, a probe and a cancel for tts_stop, then
    // probe, cancel and speech for tts_speak.
    EXPECT_EQ(tools.wait_runs(6),
              (std::vector<json>{probe_run(), probe_run(), cancel_run(), probe_run(), cancel_run(),
                                 speak_run({"-r", "100", "hi"})}));
}

}  // namespace
}  // namespace solvane::shell
