#include "framework/page_api.hpp"

#include "embedded/page_api_js.hpp"

namespace framework {

std::string_view global_api_script() {
    const auto& bytes = solvane::embedded::page_api_js;
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace framework
