#include "signed_out_watch.hpp"

namespace solvane::shell::signin {

void start_signed_out_elsewhere_watch(const framework::ShellWindow& /*main_window*/,
                                      const std::string& /*start_address*/) {}

}  // namespace solvane::shell::signin
