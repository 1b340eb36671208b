// Cleaned installer names: only safe bytes, no dot at either end, 1 to 128 bytes, and cleaning
// a cleaned name changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/update_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane::shell;
    const std::string_view filename(reinterpret_cast<const char*>(data), size);
    const auto name = clean_installer_name(filename);
    (void)installer_kind(filename);
    if (!name) {
        return 0;
    }
    const bool safe = !name->empty() && name->size() <= max_installer_name_bytes &&
                      name->front() != '.' && name->back() != '.' &&
                      name->find_first_not_of(
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                          "0123456789-._") == std::string_view::npos;
    const auto again = clean_installer_name(*name);
    if (!safe || !again || *again != *name) {
        std::abort();
    }
    (void)installer_kind(*name);
    return 0;
}
