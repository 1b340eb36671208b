#include "offline_page.hpp"

namespace solvane::shell {

void install_offline_page_handler(const framework::ShellWindow& /*window*/,
                                  OfflinePageState /*state*/) {}

}  // namespace solvane::shell
