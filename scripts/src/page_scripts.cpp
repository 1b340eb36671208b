#include "scripts/page_scripts.hpp"

#include "embedded/bridge_js.hpp"

namespace solvane::scripts {

std::string_view bridge_script() {
    return {reinterpret_cast<const char*>(embedded::bridge_js.data()), embedded::bridge_js.size()};
}

}  // namespace solvane::scripts
