#include "shell_harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.hpp"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void pause_briefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The process group of a process, from /proc/<pid>/stat; nullopt when it is gone.
std::optional<pid_t> process_group_of(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    long group = 0;
    fields >> state >> parent >> group;
    if (!fields || state == "Z") {
        return std::nullopt;
    }
    return static_cast<pid_t>(group);
}

std::vector<pid_t> processes_in_group(pid_t group) {
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        auto pid = static_cast<pid_t>(std::stol(name));
        if (process_group_of(pid) == group) {
            members.push_back(pid);
        }
    }
    return members;
}

std::vector<std::string> child_environment(const fs::path& home, const EnvChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "WEBKIT_DISABLE_DMABUF_RENDERER",
                             "WEBKIT_DISABLE_COMPOSITING_MODE", "ORMEL_SHARED_SIGNIN"}) {
        variables.erase(name);
    }
    variables["LANG"] = "C.UTF-8";
    variables["HOME"] = home.string();
    variables["XDG_DATA_HOME"] = (home / "data").string();
    variables["XDG_CACHE_HOME"] = (home / "cache").string();
    variables["XDG_CONFIG_HOME"] = (home / "config").string();
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    result.reserve(variables.size());
    for (const auto& [name, value] : variables) {
        result.push_back(std::string(name).append("=").append(value));
    }
    return result;
}

}  // namespace

std::optional<std::string> e2e_unavailable() {
    if (std::getenv("DISPLAY") == nullptr) {
        return "no X display: run the end-to-end tests under tools/test-session.sh";
    }
    if (::geteuid() != 0) {
        return "the panel address has no port: serving it on port 443 needs root";
    }
    if (!fs::exists(shell_program())) {
        return "the shell program is not built: " + shell_program();
    }
    return std::nullopt;
}

std::string shell_program() {
    return SOLVANE_BINARY_DIR "/ormel-solvane";
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    for (auto end = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < end;) {
        if (condition()) {
            return true;
        }
        pause_briefly();
    }
    return condition();
}

std::string page_text(const std::string& name) {
    return read_file(fs::path(SOLVANE_SOURCE_DIR) / "tests/e2e/pages" / name);
}

std::optional<ShellRun> ShellRun::start(std::vector<std::string> arguments, const EnvChanges& env) {
    std::string pattern = (fs::temp_directory_path() / "shell-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    ShellRun run;
    run.home_ = pattern;
    for (const char* sub : {"data", "cache", "config"}) {
        fs::create_directories(run.home_ / sub);
    }

    auto environment = child_environment(run.home_, env);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = shell_program();
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const std::string log_path = (run.home_ / "shell.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        return std::nullopt;
    }
    run.pid_ = pid;
    return run;
}

ShellRun::ShellRun(ShellRun&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, false)),
      home_(std::exchange(other.home_, {})) {}

ShellRun::~ShellRun() {
    stop();
    if (!home_.empty()) {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
}

void ShellRun::stop() {
    if (pid_ <= 0) {
        return;
    }
    const pid_t group = pid_;
    ::kill(-group, SIGTERM);
    for (int i = 0; i < 100 && !reaped_; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            reaped_ = true;
        } else {
            pause_briefly();
        }
    }
    // Whatever is left of the group (a copy that ignored the request, the webview's helpers).
    for (int i = 0; i < 100; ++i) {
        ::kill(-group, SIGKILL);
        if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            reaped_ = true;
        }
        if (reaped_ && processes_in_group(group).empty()) {
            break;
        }
        pause_briefly();
    }
    pid_ = -1;
}

std::vector<pid_t> ShellRun::group_members() const {
    std::vector<pid_t> members;
    for (pid_t member : processes_in_group(pid_)) {
        if (member != pid_) {
            members.push_back(member);
        }
    }
    return members;
}

std::string ShellRun::log() const {
    return read_file(home_ / "shell.log");
}

std::optional<int> ShellRun::wait_for_exit(int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        pause_briefly();
    }
    return std::nullopt;
}

namespace {

// xprop prints text properties in the charset of its locale, so it is given a UTF-8 one
// whatever the caller's; window titles are then compared byte for byte.
std::string xprop(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"LC_ALL=C.UTF-8", "xprop"});
    auto outcome =
        platform::run_and_wait(platform::ProcessSpec{.program = "env",
                                                     .arguments = std::move(arguments),
                                                     .output = platform::StreamMode::capture,
                                                     .error = platform::StreamMode::null});
    return outcome ? outcome->output : std::string();
}

// The text after " = " on the line of property `name`.
std::optional<std::string> property_value(const std::string& output, const std::string& name) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(name + "(") || line.starts_with(name + ":")) {
            // "NAME(TYPE) = value", or "NAME(WINDOW): window id # 0x1, 0x2" for window lists.
            for (std::string_view separator : {" = ", "# "}) {
                if (auto at = line.find(separator); at != std::string::npos) {
                    return line.substr(at + separator.size());
                }
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        auto first = item.find_first_not_of(' ');
        if (first != std::string::npos) {
            items.push_back(item.substr(first));
        }
    }
    return items;
}

}  // namespace

std::vector<ClientWindow> client_windows() {
    std::vector<ClientWindow> windows;
    auto list = property_value(xprop({"-root", "_NET_CLIENT_LIST"}), "_NET_CLIENT_LIST");
    if (!list) {
        return windows;
    }
    std::istringstream ids(*list);
    for (std::string id; ids >> id;) {
        if (id.ends_with(',')) {
            id.pop_back();
        }
        if (!id.starts_with("0x")) {
            continue;
        }
        auto output = xprop({"-id", id, "_NET_WM_NAME", "_NET_WM_STATE", "_NET_WM_PID"});
        ClientWindow window{.id = id, .name = {}, .states = {}, .pid = std::nullopt};
        if (auto name = property_value(output, "_NET_WM_NAME");
            name && name->size() >= 2 && name->front() == '"') {
            window.name = name->substr(1, name->size() - 2);
        }
        if (auto states = property_value(output, "_NET_WM_STATE")) {
            window.states = split_list(*states);
        }
        if (auto pid = property_value(output, "_NET_WM_PID")) {
            window.pid = static_cast<pid_t>(std::stol(*pid));
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

std::optional<ClientWindow> wait_for_window_of(pid_t pid, const std::vector<std::string>& states) {
    for (int i = 0; i < 400; ++i) {
        for (auto& window : client_windows()) {
            if (window.pid != pid) {
                continue;
            }
            bool all = true;
            for (const auto& state : states) {
                all = all && std::ranges::find(window.states, state) != window.states.end();
            }
            if (all) {
                return window;
            }
        }
        pause_briefly();
    }
    return std::nullopt;
}

std::map<std::string, std::string> process_environment(pid_t pid) {
    std::map<std::string, std::string> variables;
    std::string text = read_file("/proc/" + std::to_string(pid) + "/environ");
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string entry = text.substr(start, end - start);
        if (auto equals = entry.find('='); equals != std::string::npos) {
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        start = end + 1;
    }
    return variables;
}

}  // namespace solvane::testing
