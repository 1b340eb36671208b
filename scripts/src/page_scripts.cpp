#include "scripts/page_scripts.hpp"

#include "embedded/bridge_js.hpp"
#include "embedded/offline_page_html.hpp"

namespace solvane::scripts {

std::string_view bridge_script() {
    return {reinterpret_cast<const char*>(embedded::bridge_js.data()), embedded::bridge_js.size()};
}

std::string_view offline_page_template() {
    std::string_view page{reinterpret_cast<const char*>(embedded::offline_page_html.data()),
                          embedded::offline_page_html.size()};
    // The file ends its last line like any text file; the page does not.
    if (page.ends_with('\n')) {
        page.remove_suffix(1);
    }
    return page;
}

}  // namespace solvane::scripts
