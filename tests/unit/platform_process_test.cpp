// Starting real programs: streams, arguments, failures, detached starts, sized threads.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// Input is the null device, so a script that reads it meets its end at once. Arguments added after
// the script become $0, $1 and so on in the shell.
ProcessSpec shell_command(std::string script, StreamMode output = StreamMode::capture,
                          StreamMode error = StreamMode::capture) {
    return ProcessSpec{.program = "sh",
                       .arguments = {"-c", std::move(script)},
                       .input = StreamMode::null,
                       .output = output,
                       .error = error};
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "platform-process-XXXXXX").string();
        // mkdtemp() writes the final name over the X's in the buffer it is given, hence the
        // writable string and not a literal. It creates the folder as well, under a name not in
        // use.
        path_ = ::mkdtemp(pattern.data());
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A missing file and an empty one both give an empty text, which wait_for_line() takes as not
// written yet.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (bounded) until the file exists and holds a complete line.
std::string wait_for_line(const fs::path& path) {
    // Gives up after 500 rounds of 20 ms, about ten seconds, with an empty text that no caller
    // expects.
    for (int i = 0; i < 500; ++i) {
        std::string text = read_file(path);
        if (!text.empty() && text.back() == '\n') {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

TEST(RunAndWait, CapturesOutputAndErrorApartWithTheExitStatus) {
    auto outcome = run_and_wait(shell_command("printf out; printf err >&2; exit 3"));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, "out");
    EXPECT_EQ(outcome->error, "err");
    EXPECT_EQ(outcome->exit_code, 3);
}

TEST(RunAndWait, StandardInputIsTheNullDevice) {
    // $$ is the shell's own process id, so the link read is the shell's input and not that of
    // readlink. With the null device cat ends at once and adds nothing; with a terminal or an open
    // pipe it would wait.
    auto outcome = run_and_wait(shell_command("readlink /proc/$$/fd/0; cat"));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, "/dev/null\n");
}

TEST(RunAndWait, NullOutputGoesToTheNullDevice) {
    // The answer goes out on the error stream, since the output is the stream being thrown away.
    // Inside $(...) the output is a pipe, but $$ still names the outer shell, whose stream is the
    // one wanted.
    auto outcome = run_and_wait(
        shell_command("x=$(readlink /proc/$$/fd/1); echo \"$x\" >&2", StreamMode::null));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, "");
    EXPECT_EQ(outcome->error, "/dev/null\n");
}

TEST(RunAndWait, InheritedErrorIsThisProcessesStream) {
    std::error_code ignored;
    // Read before the start and compared with what the child sees: the same target on both sides
    // means the stream was passed on and not replaced.
    auto own = fs::read_symlink("/proc/self/fd/2", ignored).string();
    auto outcome = run_and_wait(
        shell_command("readlink /proc/$$/fd/2", StreamMode::capture, StreamMode::inherit));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, own + "\n");
}

TEST(RunAndWait, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // Each stream carries more than a Linux pipe holds by default (64 KiB), so the program blocks
    // unless both are drained while it runs. Reading one to its end before the other would hang.
    // The output's 300002 bytes are the zeros plus "x" and a newline.
    auto outcome = run_and_wait(
        shell_command("head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; echo x"));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output.size(), 300002u);
    EXPECT_EQ(outcome->error.size(), 300000u);
}

TEST(RunAndWait, ArgumentsArriveUnchanged) {
    ProcessSpec spec = shell_command("for a; do printf '[%s]' \"$a\"; done");
    // The first "sh" becomes $0, which the loop does not visit, so six arguments are printed. The
    // empty one still shows as [], and $HOME and * stay as they are because no shell parses them
    // on the way.
    spec.arguments.insert(spec.arguments.end(),
                          {"sh", "a b", "", "\"q\"", "$HOME", "\xd8\xb3", "*"});
    auto outcome = run_and_wait(spec);
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, "[a b][][\"q\"][$HOME][\xd8\xb3][*]");
}

TEST(RunAndWait, ASignalEndingTheProgramGivesNoExitStatus) {
    // The shell ends itself by a signal. Running it still counts as a success, and just the exit
    // status is absent.
    auto outcome = run_and_wait(shell_command("kill -9 $$"));
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_FALSE(outcome->exit_code.has_value());
}

TEST(RunAndWait, AMissingProgramFailsWithTheSystemsText) {
    const std::string missing_text = std::error_code(ENOENT, std::generic_category()).message();
    // One name to be searched for in PATH and one path used directly; both have to end in the same
    // error.
    for (std::string program : {"solvane-no-such-program", "/nonexistent/program"}) {
        auto outcome = run_and_wait(ProcessSpec{.program = program, .arguments = {}});
        ASSERT_FALSE(outcome) << program;
        EXPECT_EQ(outcome.error().text(), missing_text) << program;
    }
}

TEST(RunAndWait, ANameIsLookedUpInPath) {
    TempDir dir;
    auto tool = dir.path() / "solvane-test-tool";
    // The temporary stream is closed at the end of the statement. Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(tool) << "#!/bin/sh\necho found \"$1\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    // Copied into a string, because the pointer from getenv() may no longer be valid after
    // setenv().
    std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
    auto outcome = run_and_wait(ProcessSpec{
        .program = "solvane-test-tool", .arguments = {"it"}, .output = StreamMode::capture});
    ::setenv("PATH", old_path.c_str(), 1);
    // PATH is already restored by now, so a failed ASSERT that returns here leaves later tests
    // their own PATH.
    ASSERT_TRUE(outcome) << outcome.error().describe();
    EXPECT_EQ(outcome->output, "found it\n");
}

TEST(StartDetached, ReturnsAtOnceAndLeavesNoChildBehind) {
    TempDir dir;
    auto marker = dir.path() / "marker";
    // The program waits for a file that is only made after start_detached has returned.
    auto go = dir.path() / "go";
    // A start_detached() that waited for the program's end would never return, since the file it
    // waits for is made afterwards.
    auto started = start_detached(ProcessSpec{
        .program = "sh",
        .arguments = {"-c", "while [ ! -e '" + go.string() +
                                "' ]; do sleep 0.02; done; echo ran > '" + marker.string() + "'"}});
    ASSERT_TRUE(started) << started.error().describe();
    std::ofstream(go) << "";
    EXPECT_EQ(wait_for_line(marker), "ran\n");
    // Neither the program nor anything that started it is a child of this process.
    errno = 0;
    // waitpid() gives 0 for a child still running and its id for one that has ended but was not
    // collected. Only -1 with ECHILD means there is no child at all, which also requires the tests
    // before this one to leave none.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartDetached, InheritsTheStandardStreamsAndPassesTheArgument) {
    TempDir dir;
    auto record = dir.path() / "record";
    std::error_code ignored;
    auto own_out = fs::read_symlink("/proc/self/fd/1", ignored).string();
    // The detached program's output is not captured, so it reports through a file. The redirection
    // applies to printf alone; the link read is that of the shell's own output. The "sh" after the
    // script is $0, which makes the quoted text $1.
    auto started = start_detached(
        ProcessSpec{.program = "/bin/sh",
                    .arguments = {"-c",
                                  "printf '%s|%s\\n' \"$(readlink /proc/$$/fd/1)\" \"$1\" > '" +
                                      record.string() + "'",
                                  "sh", "https://localhost/app?x=\"1\""},
                    .input = StreamMode::inherit,
                    .output = StreamMode::inherit,
                    .error = StreamMode::inherit});
    ASSERT_TRUE(started) << started.error().describe();
    EXPECT_EQ(wait_for_line(record), own_out + "|https://localhost/app?x=\"1\"\n");
}

TEST(StartDetached, FailuresToStartAreReportedWithTheSystemsText) {
    TempDir dir;
    auto not_executable = dir.path() / "plain-file";
    std::ofstream(not_executable) << "#!/bin/sh\n";
    // Without any execute bit the start is refused even for root.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        const char* what;
        std::string program;
        int error;
    };
    const Case cases[] = {
        {"missing path", "/nonexistent/program", ENOENT},
        {"missing name", "solvane-no-such-program", ENOENT},
        {"not executable", not_executable.string(), EACCES},
    };
    for (const auto& c : cases) {
        auto started = start_detached(ProcessSpec{.program = c.program, .arguments = {}});
        ASSERT_FALSE(started) << c.what;
        EXPECT_EQ(started.error().text(),
                  std::error_code(c.error, std::generic_category()).message())
            << c.what;
    }
    // A failed start must not leave a child to collect either.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ThreadWithStack, RunsTheWorkWithTheStackSizeAndNameAndJoins) {
    // These start with values that fail the checks below, so work that never ran cannot pass. The
    // references into this frame stay valid because the call joins the thread before it returns.
    std::size_t stack = 0;
    std::string name;
    bool same_thread = true;
    const auto caller = ::pthread_self();
    auto ran = run_on_thread_with_stack(std::size_t{8} * 1024 * 1024, "app-context", [&] {
        pthread_attr_t attributes;
        ::pthread_getattr_np(::pthread_self(), &attributes);
        ::pthread_attr_getstacksize(&attributes, &stack);
        ::pthread_attr_destroy(&attributes);
        // Linux thread names take at most 16 bytes with the final NUL, so the buffer has room to
        // spare.
        char buffer[32] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        name = buffer;
        same_thread = ::pthread_equal(caller, ::pthread_self()) != 0;
    });
    ASSERT_TRUE(ran) << ran.error().describe();
    EXPECT_FALSE(same_thread);
    // At least and not exactly, as the system may round the size up.
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_EQ(name, "app-context");
}

TEST(ThreadWithStack, AStackThatCannotBeHadFailsWithoutRunningTheWork) {
    bool ran_work = false;
    // 2^62 bytes is more than a process can address, so the thread cannot be created. The value
    // starts as a size_t because shifting an int that far is undefined.
    auto ran = run_on_thread_with_stack(std::size_t{1} << 62, "too-big", [&] { ran_work = true; });
    ASSERT_FALSE(ran);
    EXPECT_FALSE(ran.error().text().empty());
    EXPECT_FALSE(ran_work);
}

// Ending the process writes the line and ends with the status given, at once: no exit handler
// runs and nothing after it.
TEST(EndProcess, WritesItsLineAndEndsWithTheStatusWithoutExitHandlers) {
    for (const int status : {101, EXIT_FAILURE, 0}) {
        // The statement runs in a child process, so the handler it registers and the ending itself
        // do not touch the test program. The pattern is anchored at both ends: a line from the
        // exit handler would follow the message and break the match. "before " shows that text
        // written earlier is kept.
        EXPECT_EXIT(
            {
                std::atexit([] { std::fputs("an exit handler ran\n", stderr); });
                std::fputs("before ", stderr);
                end_process_with_message("the message", status);
            },
            ::testing::ExitedWithCode(status), "^before the message\n$")
            << status;
    }
}

}  // namespace
}  // namespace solvane::platform
