#include "title.hpp"

#include "platform/ui_language.hpp"

namespace solvane::shell {

std::string title_for_language(std::optional<std::string_view> primary_language) {
    if (primary_language == "fa") {
        return "\u0633\u0648\u0644\u0648\u0627\u0646";  // سولوان
    }
    return "Solvane";
}

std::string localized_title() {
    auto language = platform::interface_language();
    return title_for_language(language ? std::optional<std::string_view>(*language) : std::nullopt);
}

}  // namespace solvane::shell
