#include "signed_out_watch.hpp"

#include <thread>

#include "page_reset.hpp"
#include "signin/signin_dir.hpp"
#include "signin/signin_log.hpp"
#include "signin/signout_marker.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell::shell_signin {
namespace {

bool still_answers(const framework::ShellWindow& window) {
    return window.current_url().has_value();
}

void on_main_window_focus(const framework::WindowEvent& event,
                          const framework::ShellWindow& main_window,
                          const std::string& start_address) {
    if (event.kind == framework::WindowEvent::Kind::focused) {
        static_cast<void>(check_signed_out_elsewhere(main_window, start_address));
    }
}

}  // namespace

bool check_signed_out_elsewhere(const framework::ShellWindow& main_window,
                                const std::string& start_address) {
    const std::int64_t stamp = signin::read_signed_out_at(signin::signin_dir());
    if (!signin::raise_last_seen_signout(stamp)) {
        return still_answers(main_window);
    }
    signin::signin_log(
        "signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    auto start = urlkit::parse(start_address);
    if (!start) {
        static_cast<void>(main_window.clear_browsing_data({}));
        return still_answers(main_window);
    }
    return clear_browsing_data_then_navigate(main_window, start->href()).has_value();
}

void signin_watch_loop(const framework::ShellWindow& main_window,
                       const std::string& start_address) {
    do {
        std::this_thread::sleep_for(signin_watch_interval);
    } while (check_signed_out_elsewhere(main_window, start_address));
}

void start_signed_out_elsewhere_watch(const framework::ShellWindow& main_window,
                                      const std::string& start_address) {
    main_window.on_window_event(
        [window = main_window, start = start_address](const framework::WindowEvent& event) {
            on_main_window_focus(event, window, start);
        });
    // Never joined: it ends when the main window no longer answers, or with the process.
    std::thread([window = main_window, start = start_address] {
        signin_watch_loop(window, start);
    }).detach();
}

}  // namespace solvane::shell::shell_signin
