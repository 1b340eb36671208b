// The child of the process tests. Prints "console=1" or "console=0" (whether it has a console
// window), then each argument on a line of its own in UTF-8, writes "to standard error" on
// standard error, and exits with the number after "--exit" when that is its first argument.

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void write(HANDLE stream, const std::string& text) {
    DWORD written = 0;
    ::WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    write(output, std::string("console=") + (::GetConsoleWindow() != nullptr ? "1" : "0") + "\n");
    for (int i = 1; i < argc; ++i) {
        write(output, utf8(argv[i]) + "\n");
    }
    write(::GetStdHandle(STD_ERROR_HANDLE), "to standard error");
    if (argc > 2 && std::wstring(argv[1]) == L"--exit") {
        return std::wcstol(argv[2], nullptr, 10);
    }
    return 0;
}
