#include "page_reset.hpp"

#include <utility>

namespace solvane::shell::shell_signin {

std::expected<void, framework::Error> clear_browsing_data_then_navigate(
    const framework::ShellWindow& window, std::string address) {
    auto cleared = window.clear_browsing_data([window, address]() {
        // Runs on the UI thread once the data store has been cleared (or failed to be).
        static_cast<void>(window.navigate(address));
    });
    if (cleared) {
        return cleared;
    }
    return window.navigate(std::move(address));
}

}  // namespace solvane::shell::shell_signin
