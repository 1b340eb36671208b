#include "offline/offline_page.hpp"

#include <array>
#include <utility>

#include "init_script.hpp"
#include "quoted_form.hpp"

namespace solvane::shell {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string html_escape(std::string_view text) {
    std::string escaped(text);
    // The ampersand first, so that the references the later passes add stay as they are.
    replace_all(escaped, "&", "&amp;");
    replace_all(escaped, "<", "&lt;");
    replace_all(escaped, ">", "&gt;");
    replace_all(escaped, "\"", "&quot;");
    return escaped;
}

std::string script_string_literal(std::string_view text) {
    // The quoted form already escapes quotes, backslashes and every line break; its escapes
    // never hold a "<", so each one left is the text's own and cannot begin a closing tag.
    std::string literal = quoted_form(text);
    replace_all(literal, "<", "\\u003c");
    return literal;
}

std::string offline_page(const OfflinePageState& state, int web_error_status) {
    const std::string title = html_escape(state.title);
    const std::string error_line =
        html_escape(std::string(OFFLINE_CODE_LINE) + std::to_string(web_error_status));
    const std::string start_address = script_string_literal(state.start_address);
    const std::array<TemplateValue, 3> values{TemplateValue{"title", title},
                                              TemplateValue{"error_line", error_line},
                                              TemplateValue{"start_address", start_address}};
    return fill_template(OFFLINE_PAGE, values);
}

std::optional<std::string> offline_page_for(const OfflinePageState& state,
                                            const framework::NavigationFailure& failure) {
    if (failure.web_error_status == framework::web_error::operation_canceled) {
        return std::nullopt;
    }
    return offline_page(state, failure.web_error_status);
}

void install_offline_page_handler(const framework::ShellWindow& window, OfflinePageState state) {
    // The framework drops the handler, and with it this handle, when the window closes.
    window.on_navigation_failed(
        [window, state = std::move(state)](const framework::NavigationFailure& failure) {
            if (auto page = offline_page_for(state, failure)) {
                // Shown as the failed address's own document, so the retry that replaces it
                // leaves no history entry behind the start address.
                static_cast<void>(window.load_alternate_html(std::move(*page), failure.uri));
            }
            // The built-in error page is off in this window, for cancelled loads too.
            return true;
        });
}

}  // namespace solvane::shell
