// Starting programs on Windows: the command line each argument travels in, the exit code, the
// captured streams and the console window, against real processes under wine.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "platform/executable.hpp"
#include "platform/process.hpp"

namespace solvane::platform {
namespace {

// The child is looked for beside the test's own executable, so both must be built into the same
// folder.
std::string child_program() {
    auto self = own_executable_path();
    EXPECT_TRUE(self) << self.error().describe();
    return (self->parent_path() / "windows_test_child.exe").string();
}

// The line feeds are dropped, and one at the very end adds no extra line: "console=0\n\n" gives
// "console=0" and one empty line. Empty lines are kept because an empty argument is printed as
// one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line feed the count is huge, and substr cuts it at the end of the
        // text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(QuotedArgument, FollowsTheRuntimesSplittingRules) {
    const struct {
        std::wstring argument;
        std::wstring quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"a&b", L"\"a&b\""},
        {L"x|y^z", L"\"x|y^z\""},
        {L"/S", L"/S"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_argument(c.argument), c.quoted);
    }
}

TEST(RunAndWait, EachArgumentArrivesWhole) {
    // No argument may hold a line feed, since the child prints one per line. The byte-escaped
    // entry is non-ASCII UTF-8, which has to survive the way to the child's wide-character
    // arguments and back.
    const std::vector<std::string> arguments = {"",
                                                "two words",
                                                "say \"hi\"",
                                                "C:\\my dir\\",
                                                "trailing\\",
                                                "a\\\\\"b",
                                                "tab\there",
                                                "a&b|c",
                                                "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85",
                                                "/UPDATE"};
    auto outcome = run_and_wait({.program = child_program(),
                                 .arguments = arguments,
                                 .output = StreamMode::capture,
                                 .error = StreamMode::capture});
    ASSERT_TRUE(outcome) << outcome.error().describe();
    auto lines = lines_of(outcome->output);
    // The child's "console=" line comes first, so ten arguments give eleven lines and argument i
    // stands on line i + 1. Stopping here on a wrong count keeps the indexes below in range.
    ASSERT_EQ(lines.size(), arguments.size() + 1) << outcome->output;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(lines[i + 1], arguments[i]);
    }
    EXPECT_EQ(outcome->error, "to standard error");
    EXPECT_EQ(outcome->exit_code, 0);
}

TEST(RunAndWait, WithoutAConsoleWindowGivesTheExitCode) {
    auto outcome = run_and_wait({.program = child_program(),
                                 .arguments = {"--exit", "42"},
                                 .output = StreamMode::capture,
                                 .error = StreamMode::null,
                                 .no_console_window = true});
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->exit_code, 42);
    // Empty output would give no lines, and front() needs at least one.
    ASSERT_FALSE(outcome->output.empty());
    // Only the first line is compared, because the child also prints its two arguments after it.
    EXPECT_EQ(lines_of(outcome->output).front(), "console=0");
    // The child writes to standard error on every run, so an empty text here comes from the null
    // mode and not from a silent child.
    EXPECT_TRUE(outcome->error.empty()) << "standard error went to the null device";
}

TEST(RunAndWait, FindsASystemToolByNameAndPassesItsArguments) {
    // cmd.exe, started by name from the system folder, with a quoted argument of its own.
    auto outcome = run_and_wait({.program = "cmd",
                                 .arguments = {"/C", "exit 7"},
                                 .output = StreamMode::capture,
                                 .error = StreamMode::capture,
                                 .no_console_window = true});
    ASSERT_TRUE(outcome) << outcome.error().describe();
    // The code 7 shows that cmd received "exit 7" as one command, although the space in it calls
    // for quotes.
    EXPECT_EQ(outcome->exit_code, 7);
}

TEST(RunAndWait, AProgramInTheCurrentFolderDoesNotStandInForASystemTool) {
    const auto folder = std::filesystem::temp_directory_path() / "solvane-planted-tool";
    std::filesystem::create_directories(folder);
    // The planted program is the test child under the tool's name. If it ran, it would print
    // "console=" first and exit with 0, since its first argument would be "query" and not
    // "--exit"; the two last checks each catch that.
    std::filesystem::copy_file(child_program(), folder / "reg.exe",
                               std::filesystem::copy_options::overwrite_existing);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto outcome = run_and_wait({.program = "reg",
                                 .arguments = {"query", "HKCU\\Software\\no-such-key"},
                                 .output = StreamMode::capture,
                                 .error = StreamMode::capture,
                                 .no_console_window = true});
    // The current folder belongs to the whole process and Windows does not delete a folder in use
    // as one, so it is put back before the removal. Both come before the assertion, which would
    // leave the test early on failure.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_FALSE(outcome->output.starts_with("console=")) << "the planted reg.exe ran";
    EXPECT_NE(outcome->exit_code, 0) << "the system's reg reports the missing key";
}

TEST(RunAndWait, AMissingProgramIsAnError) {
    auto outcome = run_and_wait({.program = "no-such-program-anywhere", .arguments = {}});
    ASSERT_FALSE(outcome);
    EXPECT_FALSE(outcome.error().text().empty());
    // An empty program name must come back as an error too.
    outcome = run_and_wait({.program = "", .arguments = {}});
    EXPECT_FALSE(outcome);
}

TEST(StartDetached, StartsAndLetsGo) {
    // Only the start is reported: the child's exit code 3 appears nowhere in the result. A program
    // that cannot be found is still an error, as the last check shows.
    auto started = start_detached({.program = child_program(),
                                   .arguments = {"--exit", "3"},
                                   .output = StreamMode::null,
                                   .error = StreamMode::null,
                                   .no_console_window = true});
    EXPECT_TRUE(started) << started.error().describe();
    EXPECT_FALSE(start_detached({.program = "no-such-program-anywhere", .arguments = {}}));
}

TEST(Threads, RunOnAThreadWithTheGivenStack) {
    bool ran = false;
    // The flag is captured by reference and read right after the call, so the call must not return
    // before the function has finished on its thread.
    auto result = run_on_thread_with_stack(8 * 1024 * 1024, "big stack", [&] {
        // Uses most of the 8 MiB, which a default 1 MiB stack would not hold.
        volatile char block[6 * 1024 * 1024];
        // Writing both ends makes the thread touch the stack across the block's full span, and
        // volatile keeps the writes from being optimised away.
        block[0] = 1;
        block[sizeof block - 1] = 1;
        ran = block[0] == 1;
    });
    ASSERT_TRUE(result) << result.error().describe();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace solvane::platform
