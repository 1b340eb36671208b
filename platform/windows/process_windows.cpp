// Processes and threads on Windows. A program is started with CreateProcessW from a command line
// built by the C runtime's quoting rules, never through the command interpreter; the child
// inherits only the handles of its three standard streams.

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "command_line.hpp"
#include "platform/process.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

using win32::Handle;

namespace fs = std::filesystem;

bool names_a_path(std::wstring_view program) {
    return program.find_first_of(L"/\\:") != std::wstring_view::npos;
}

bool is_file(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring folder_from(UINT (*query)(LPWSTR, UINT)) {
    std::array<wchar_t, MAX_PATH + 1> buffer{};
    const UINT length = query(buffer.data(), static_cast<UINT>(buffer.size()));
    return length == 0 || length > buffer.size() ? std::wstring()
                                                 : std::wstring(buffer.data(), length);
}

UINT system_folder(LPWSTR buffer, UINT size) {
    return ::GetSystemDirectoryW(buffer, size);
}

UINT windows_folder(LPWSTR buffer, UINT size) {
    return ::GetWindowsDirectoryW(buffer, size);
}

// The folders a program name is looked up in: the system folder, the Windows folder, then
// those of PATH. Neither the current folder nor this program's own folder is searched, so that
// a file planted there cannot stand in for a system tool.
std::vector<fs::path> search_folders() {
    std::vector<fs::path> folders;
    for (const auto& folder : {folder_from(system_folder), folder_from(windows_folder)}) {
        if (!folder.empty()) {
            folders.emplace_back(folder);
        }
    }
    if (const wchar_t* path = ::_wgetenv(L"PATH")) {
        std::wstring_view rest(path);
        while (!rest.empty()) {
            const std::size_t end = rest.find(L';');
            std::wstring_view entry = rest.substr(0, end);
            if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
                entry = entry.substr(1, entry.size() - 2);
            }
            if (!entry.empty()) {
                folders.emplace_back(entry);
            }
            rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        }
    }
    return folders;
}

// The file to start for `program`: itself when it names a path, else the first file of that
// name (with ".exe" added when it has no extension) in the search folders.
std::expected<fs::path, SystemError> resolve_program(const std::string& program) {
    const std::wstring name = win32::widen(program);
    if (name.empty()) {
        return std::unexpected(win32::system_error_of(ERROR_FILE_NOT_FOUND, "finding the program"));
    }
    if (names_a_path(name)) {
        return fs::path(name);
    }
    const fs::path file =
        fs::path(name).has_extension() ? fs::path(name) : fs::path(name + L".exe");
    for (const auto& folder : search_folders()) {
        auto candidate = folder / file;
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::unexpected(win32::system_error_of(ERROR_FILE_NOT_FOUND, "finding the program"));
}

// An inheritable handle of the null device.
std::expected<Handle, SystemError> null_device(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle device(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device) {
        return std::unexpected(win32::last_system_error("opening the null device"));
    }
    return device;
}

// An inheritable copy of this process's standard stream; the null device when it has none
// (a windowed program started without redirection).
std::expected<Handle, SystemError> inherited_stream(DWORD which, DWORD access) {
    const HANDLE own = ::GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) {
        return null_device(access);
    }
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS) == FALSE) {
        return null_device(access);
    }
    return Handle(copy);
}

struct Pipe {
    Handle read;   // this process's end
    Handle write;  // the child's end, inheritable
};

std::expected<Pipe, SystemError> make_pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, nullptr, 0) == FALSE) {
        return std::unexpected(win32::last_system_error("making a pipe"));
    }
    Pipe pipe{Handle(read), Handle(write)};
    if (::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == FALSE) {
        return std::unexpected(win32::last_system_error("making a pipe"));
    }
    return pipe;
}

// The three handles the child gets, and this process's ends of the captured streams.
struct ChildStreams {
    std::array<Handle, 3> child;
    Pipe output;
    Pipe error;
};

std::expected<ChildStreams, SystemError> prepare_streams(const ProcessSpec& spec,
                                                         bool may_capture) {
    ChildStreams streams;
    auto input = spec.input == StreamMode::inherit
                     ? inherited_stream(STD_INPUT_HANDLE, GENERIC_READ)
                     : null_device(GENERIC_READ);
    if (!input) {
        return std::unexpected(input.error());
    }
    streams.child[0] = std::move(*input);
    const std::array<std::tuple<StreamMode, DWORD, Pipe*>, 2> outputs{
        std::tuple{spec.output, STD_OUTPUT_HANDLE, &streams.output},
        std::tuple{spec.error, STD_ERROR_HANDLE, &streams.error}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [mode, which, pipe] = outputs[i];
        auto handle = [&, mode = mode, which = which,
                       pipe = pipe]() -> std::expected<Handle, SystemError> {
            if (mode == StreamMode::inherit) {
                return inherited_stream(which, GENERIC_WRITE);
            }
            if (mode != StreamMode::capture || !may_capture) {
                return null_device(GENERIC_WRITE);
            }
            auto made = make_pipe();
            if (!made) {
                return std::unexpected(made.error());
            }
            *pipe = std::move(*made);
            return std::move(pipe->write);
        }();
        if (!handle) {
            return std::unexpected(handle.error());
        }
        streams.child[i + 1] = std::move(*handle);
    }
    return streams;
}

struct AttributeListDelete {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
        ::DeleteProcThreadAttributeList(list);
    }
};

// Starts the program with the given standard handles, which are the only handles it inherits.
std::expected<PROCESS_INFORMATION, SystemError> create_process(const ProcessSpec& spec,
                                                               std::array<Handle, 3>& handles) {
    auto program = resolve_program(spec.program);
    if (!program) {
        return std::unexpected(program.error());
    }
    std::vector<std::wstring> arguments;
    arguments.reserve(spec.arguments.size());
    for (const auto& argument : spec.arguments) {
        arguments.push_back(win32::widen(argument));
    }
    std::wstring line = command_line(program->native(), arguments);

    std::array<HANDLE, 3> inherited{handles[0].get(), handles[1].get(), handles[2].get()};
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<std::uint8_t> list_memory(list_size);
    auto* raw_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (::InitializeProcThreadAttributeList(raw_list, 1, 0, &list_size) == FALSE) {
        return std::unexpected(win32::last_system_error("starting the program"));
    }
    const std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDelete> list(raw_list);
    if (::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    inherited.data(), sizeof inherited, nullptr,
                                    nullptr) == FALSE) {
        return std::unexpected(win32::last_system_error("starting the program"));
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = list.get();

    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
    if (spec.no_console_window) {
        flags |= CREATE_NO_WINDOW;
    }
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                         nullptr, &startup.StartupInfo, &process) == FALSE) {
        return std::unexpected(win32::last_system_error("starting the program"));
    }
    // The child holds its own copies now.
    for (auto& handle : handles) {
        handle.reset();
    }
    return process;
}

std::string read_to_end(const Handle& pipe) {
    std::string content;
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (::ReadFile(pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr) != FALSE &&
           got > 0) {
        content.append(buffer.data(), got);
    }
    return content;
}

}  // namespace

std::expected<ProcessOutcome, SystemError> run_and_wait(const ProcessSpec& spec) {
    auto streams = prepare_streams(spec, true);
    if (!streams) {
        return std::unexpected(streams.error());
    }
    auto started = create_process(spec, streams->child);
    if (!started) {
        return std::unexpected(started.error());
    }
    const Handle process(started->hProcess);
    const Handle thread(started->hThread);

    // Both pipes are read to their ends at once, so that neither fills up and stalls the child.
    ProcessOutcome outcome;
    std::thread error_reader;
    if (streams->error.read) {
        error_reader = std::thread([&] { outcome.error = read_to_end(streams->error.read); });
    }
    if (streams->output.read) {
        outcome.output = read_to_end(streams->output.read);
    }
    if (error_reader.joinable()) {
        error_reader.join();
    }
    if (::WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
        return std::unexpected(win32::last_system_error("waiting for the program"));
    }
    DWORD exit_code = 0;
    if (::GetExitCodeProcess(process.get(), &exit_code) == FALSE) {
        return std::unexpected(win32::last_system_error("waiting for the program"));
    }
    outcome.exit_code = static_cast<int>(exit_code);
    return outcome;
}

std::expected<void, SystemError> start_detached(const ProcessSpec& spec) {
    auto streams = prepare_streams(spec, false);
    if (!streams) {
        return std::unexpected(streams.error());
    }
    auto started = create_process(spec, streams->child);
    if (!started) {
        return std::unexpected(started.error());
    }
    // Closing both handles lets go of the process: nothing of it stays in this one.
    ::CloseHandle(started->hThread);
    ::CloseHandle(started->hProcess);
    return {};
}

namespace {

struct ThreadStart {
    std::wstring name;
    std::function<void()> work;
};

// Names the calling thread where Windows can (from Windows 10 1607 on); the headers of older
// toolchains do not declare the call, so it is looked up.
void name_this_thread(const std::wstring& name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        return kernel == nullptr ? nullptr
                                 : reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
                                       ::GetProcAddress(kernel, "SetThreadDescription")));
    }();
    if (set_description != nullptr) {
        (void)set_description(::GetCurrentThread(), name.c_str());
    }
}

DWORD WINAPI thread_entry(LPVOID raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    name_this_thread(start->name);
    start->work();
    return 0;
}

}  // namespace

std::expected<void, SystemError> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::string_view name,
                                                          std::function<void()> work) {
    ThreadStart start{win32::widen(name), std::move(work)};
    const Handle thread(::CreateThread(nullptr, stack_bytes, thread_entry, &start,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
        return std::unexpected(win32::last_system_error("starting a thread"));
    }
    if (::WaitForSingleObject(thread.get(), INFINITE) == WAIT_FAILED) {
        return std::unexpected(win32::last_system_error("waiting for the thread"));
    }
    return {};
}

int current_process_id() {
    return static_cast<int>(::GetCurrentProcessId());
}

void write_to_standard_error(std::string_view text) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
        if (::WriteFile(error, text.data(), chunk, &written, nullptr) == FALSE || written == 0) {
            return;
        }
        text.remove_prefix(written);
    }
}

}  // namespace solvane::platform
