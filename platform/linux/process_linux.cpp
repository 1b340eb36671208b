// Processes and threads on Linux: posix_spawn for programs that are waited for, a double fork
// for programs that are let go, pthreads for threads with a chosen stack size.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/own_folder.hpp"
#include "platform/process.hpp"
#include "posix_io.hpp"

namespace solvane::platform {
namespace {

// Takes the code as an argument because posix_spawn and the pthread functions return their error
// and do not set errno.
SystemError error_from_errno(int code, std::string_view doing) {
    return system_error(std::error_code(code, std::generic_category()), doing);
}

// Owns a file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            // Closes the descriptor held so far, which would otherwise leak when it is
            // overwritten.
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    // Can be called repeatedly. The -1 it leaves behind also tells drain that the stream is
    // finished.
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

std::expected<Pipe, SystemError> make_pipe() {
    int fds[2];
    // Close-on-exec keeps both ends out of started programs unless they are duplicated on purpose.
    // start_and_let_go also relies on it to notice a successful exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(error_from_errno(errno, "making a pipe"));
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// The argument vector exec expects: the program, its arguments, a null pointer. The strings
// stay owned by `spec`.
std::vector<char*> argument_vector(const ProcessSpec& spec) {
    std::vector<char*> argv;
    // Two more than the arguments: one slot for the program and one for the closing null, so 3
    // arguments need 5 slots.
    argv.reserve(spec.arguments.size() + 2);
    // exec takes char* for historical reasons but does not modify the strings, so the const_cast
    // is only there to fit the signature.
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (const auto& argument : spec.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// The rule the exec family uses: a slash anywhere means a path, so "bin/tool" is used as it stands
// while "tool" is searched for in PATH.
bool names_a_path(const std::string& program) {
    return program.find('/') != std::string::npos;
}

// The file that exec would run for `program`: itself when it names a path, else the first
// executable regular file of that name in PATH.
std::expected<std::string, SystemError> resolve_program(const std::string& program) {
    if (program.empty()) {
        return std::unexpected(error_from_errno(ENOENT, "finding the program"));
    }
    // Returned without a look at the file; a missing one shows up later as an exec error.
    if (names_a_path(program)) {
        return program;
    }
    const char* path_env = std::getenv("PATH");
    std::string search = path_env != nullptr ? path_env : "/usr/local/bin:/usr/bin:/bin";
    // Becomes EACCES once a matching file without execute permission is seen, so the caller learns
    // that the program exists but cannot be run. The search still goes on, as a later folder may
    // hold a usable one.
    int failure = ENOENT;
    std::size_t start = 0;
    // The comparison includes the size so that an empty last entry is seen. For "/bin:" the first
    // round covers 0 to 4, the second starts at 5, which equals the size, and yields an empty
    // entry; the next start of 6 ends the loop.
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) {
            end = search.size();
        }
        std::string dir = search.substr(start, end - start);
        // An empty PATH entry stands for the current folder.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat info {};
        // Folders are ruled out here because they usually pass the X_OK test as well.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            failure = EACCES;
        }
        start = end + 1;
    }
    return std::unexpected(error_from_errno(failure, "finding the program"));
}

// Reads both pipes to their ends without letting either fill up.
void drain(Fd& out_fd, std::string& out, Fd& err_fd, std::string& err) {
    std::array<char, 4096> buffer{};
    // Runs until both streams are closed. End of file comes only when no process holds the write
    // end any more, so a descendant of the program that inherited it keeps this loop waiting after
    // the program itself has ended.
    while (out_fd.get() >= 0 || err_fd.get() >= 0) {
        // poll skips entries with a negative descriptor and sets their revents to 0, so a finished
        // stream, or one that was never captured, can stay in the array.
        std::array<pollfd, 2> fds{pollfd{out_fd.get(), POLLIN, 0}, pollfd{err_fd.get(), POLLIN, 0}};
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        std::array<std::pair<Fd*, std::string*>, 2> streams{std::pair{&out_fd, &out},
                                                            std::pair{&err_fd, &err}};
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            // Any event leads to a read, including a hang-up without POLLIN: data still in the
            // pipe is returned first, and then 0 marks the end.
            ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                streams[i].second->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                streams[i].first->reset();
            }
        }
    }
}

// Gives the raw wait status, which the caller must take apart with WIFEXITED and WEXITSTATUS.
std::expected<int, SystemError> wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(error_from_errno(errno, "waiting for the program"));
        }
    }
    return status;
}

// Pairs init with destroy on every return from run_and_wait. The child carries out the added
// actions in the order they were added.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        // The child starts with no blocked signals and SIGPIPE at its default, whatever this
        // process (or a library in it) set for itself.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // Without these flags posix_spawn ignores the mask and the default set stored above.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

}  // namespace

// Sets up the three standard streams, spawns the program, collects the captured output and then
// waits. The order of the last steps matters: a program that fills a pipe blocks until someone
// reads it, so waiting before draining could hang both sides.
std::expected<ProcessOutcome, SystemError> run_and_wait(const ProcessSpec& spec) {
    if (spec.program.empty()) {
        return std::unexpected(error_from_errno(ENOENT, "finding the program"));
    }
    SpawnActions actions;
    // Every mode but inherit gives the program an empty input, capture included.
    if (spec.input != StreamMode::inherit) {
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // Stay at -1 when a stream is not captured, which drain treats as already finished.
    Pipe out_pipe;
    Pipe err_pipe;
    const std::array<std::tuple<StreamMode, int, Pipe*>, 2> outputs{
        std::tuple{spec.output, STDOUT_FILENO, &out_pipe},
        std::tuple{spec.error, STDERR_FILENO, &err_pipe}};
    for (const auto& [mode, target, pipe] : outputs) {
        if (mode == StreamMode::null) {
            posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", O_WRONLY, 0);
        } else if (mode == StreamMode::capture) {
            auto made = make_pipe();
            if (!made) {
                return std::unexpected(made.error());
            }
            *pipe = std::move(*made);
            // The duplicate on the target number lacks close-on-exec and so survives into the
            // program, while the original pipe ends vanish at exec.
            posix_spawn_file_actions_adddup2(actions.get(), pipe->write.get(), target);
        }
    }

    SpawnAttributes attributes;
    auto argv = argument_vector(spec);
    pid_t pid = -1;
    // A bare name goes to posix_spawnp, which searches PATH. Both calls return the error number
    // directly.
    int failed = names_a_path(spec.program)
                     ? ::posix_spawn(&pid, spec.program.c_str(), actions.get(), attributes.get(),
                                     argv.data(), environ)
                     : ::posix_spawnp(&pid, spec.program.c_str(), actions.get(), attributes.get(),
                                      argv.data(), environ);
    // This process must drop its own copies of the write ends before draining, or the reads would
    // never reach end of file.
    out_pipe.write.reset();
    err_pipe.write.reset();
    if (failed != 0) {
        return std::unexpected(error_from_errno(failed, "starting the program"));
    }

    ProcessOutcome outcome;
    drain(out_pipe.read, outcome.output, err_pipe.read, outcome.error);
    auto status = wait_for(pid);
    if (!status) {
        return std::unexpected(status.error());
    }
    // A program ended by a signal has no exit code, so the field then keeps its initial value. For
    // a normal exit with 3 the raw status is 768, from which WEXITSTATUS takes the 3.
    if (WIFEXITED(*status)) {
        outcome.exit_code = WEXITSTATUS(*status);
    }
    return outcome;
}

namespace {

// Starts `spec` and lets go of it. The program is the file open as `program_fd` when that is
// not -1, else the one `spec.program` names.
std::expected<void, SystemError> start_and_let_go(const ProcessSpec& spec, int program_fd) {
    // Everything the children need is prepared here: between fork and exec only calls that
    // are safe in a child of a threaded process are made.
    std::string path;
    // Resolved before the fork because the search allocates memory and reads the environment,
    // which a child of a threaded process must not do. With a held program there is no search, and
    // spec.program serves just as argv[0].
    if (program_fd < 0) {
        auto resolved = resolve_program(spec.program);
        if (!resolved) {
            return std::unexpected(resolved.error());
        }
        path = std::move(*resolved);
    }
    auto argv = argument_vector(spec);
    char** envp = environ;
    // Carries an exec failure back from the grandchild. A successful exec closes the write end
    // through close-on-exec, so the parent reads 0 bytes; a failure sends one int holding errno.
    auto status_pipe = make_pipe();
    if (!status_pipe) {
        return std::unexpected(status_pipe.error());
    }
    const int report_fd = status_pipe->write.get();
    // Capture is treated like null here, as nobody stays around to read the output.
    const bool null_input = spec.input != StreamMode::inherit;
    const bool null_output = spec.output != StreamMode::inherit;
    const bool null_error = spec.error != StreamMode::inherit;

    // The intermediate child starts the program and exits at once, so the program is
    // adopted by init and this process never has to reap it.
    pid_t intermediate = ::fork();
    if (intermediate < 0) {
        return std::unexpected(error_from_errno(errno, "starting the program"));
    }
    if (intermediate == 0) {
        // Uses _exit so that the parent's atexit handlers and unflushed stdio buffers, both copied
        // by fork, are not run or written a second time.
        auto report_and_exit = [report_fd](int code) {
            [[maybe_unused]] auto written = ::write(report_fd, &code, sizeof code);
            ::_exit(127);
        };
        pid_t program = ::fork();
        if (program < 0) {
            report_and_exit(errno);
        }
        if (program > 0) {
            ::_exit(0);
        }
        // One descriptor opened for reading and writing serves all three streams.
        if (null_input || null_output || null_error) {
            int null_fd = ::open("/dev/null", O_RDWR);
            if (null_fd < 0) {
                report_and_exit(errno);
            }
            if ((null_input && ::dup2(null_fd, STDIN_FILENO) < 0) ||
                (null_output && ::dup2(null_fd, STDOUT_FILENO) < 0) ||
                (null_error && ::dup2(null_fd, STDERR_FILENO) < 0)) {
                report_and_exit(errno);
            }
            // A number of 0, 1 or 2 is a standard stream itself, which happens when the caller had
            // that one closed, so it has to stay open.
            if (null_fd > STDERR_FILENO) {
                ::close(null_fd);
            }
        }
        // exec passes on the signal mask and ignored signals. Resetting them gives a detached
        // program the same start that SpawnAttributes gives a waited-for one.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (program_fd >= 0) {
            ::fexecve(program_fd, argv.data(), envp);
        } else {
            ::execve(path.c_str(), argv.data(), envp);
        }
        // Reached only when the exec failed, since a successful one does not return.
        report_and_exit(errno);
    }

    // While this copy is open the read below could not see end of file.
    status_pipe->write.reset();
    // Collects the intermediate child so that it does not remain a zombie. A failure is kept until
    // the pipe has been read, because an error reported by the child says more about the cause.
    auto reaped = wait_for(intermediate);
    int child_error = 0;
    ssize_t got = 0;
    // Blocks until the grandchild has either become the program or reported why it could not, so a
    // return without error means that exec succeeded.
    do {
        got = ::read(status_pipe->read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        return std::unexpected(error_from_errno(child_error, "starting the program"));
    }
    if (!reaped) {
        return std::unexpected(reaped.error());
    }
    return {};
}

}  // namespace

// The -1 selects the lookup by spec.program.
std::expected<void, SystemError> start_detached(const ProcessSpec& spec) {
    return start_and_let_go(spec, -1);
}

std::expected<void, SystemError> start_held_program(const HeldFile& program,
                                                    const ProcessSpec& spec) {
    // A change made after the file was checked is refused; once it runs, the system lets no
    // one write it.
    if (auto same = program.unchanged(); !same) {
        return same;
    }
    // Runs the open file and not its path, so a file put in its place under the same name is not
    // started. `program` keeps ownership of the descriptor; the child works with the copy that
    // fork made.
    return start_and_let_go(spec, static_cast<int>(program.native_handle()));
}

namespace {

// Lives on the stack of run_on_thread_with_stack, which joins the thread before returning, so the
// thread can use it through a plain pointer.
struct ThreadStart {
    std::string name;
    std::function<void()> work;
};

void* thread_entry(void* raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    // Linux keeps at most 15 bytes of a thread's name.
    std::string name = start->name.substr(0, 15);
    ::pthread_setname_np(::pthread_self(), name.c_str());
    // Nothing here catches an exception, so `work` has to handle its own.
    start->work();
    return nullptr;
}

}  // namespace

// Blocks the caller until `work` has finished; the thread exists for the size of its stack, not to
// run things side by side.
std::expected<void, SystemError> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::string_view name,
                                                          std::function<void()> work) {
    pthread_attr_t attributes;
    if (int failed = ::pthread_attr_init(&attributes); failed != 0) {
        return std::unexpected(error_from_errno(failed, "starting a thread"));
    }
    ThreadStart start{std::string(name), std::move(work)};
    pthread_t thread{};
    // Fails with EINVAL for a size below the system's minimum. Creation is then skipped, while the
    // attributes are still destroyed before the error is returned.
    int failed = ::pthread_attr_setstacksize(&attributes, stack_bytes);
    if (failed == 0) {
        failed = ::pthread_create(&thread, &attributes, thread_entry, &start);
    }
    ::pthread_attr_destroy(&attributes);
    if (failed != 0) {
        return std::unexpected(error_from_errno(failed, "starting a thread"));
    }
    if (int join_failed = ::pthread_join(thread, nullptr); join_failed != 0) {
        return std::unexpected(error_from_errno(join_failed, "waiting for the thread"));
    }
    return {};
}

int current_process_id() {
    return static_cast<int>(::getpid());
}

// Goes straight to the descriptor without stdio buffering, and ignores a failure, as there is no
// better place left to report it.
void write_to_standard_error(std::string_view text) {
    (void)write_all(STDERR_FILENO, text);
}

}  // namespace solvane::platform
