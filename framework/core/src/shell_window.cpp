// Window handles: operations run directly on the UI thread and are handed to it from others.
#include <cmath>
#include <utility>

#include "framework/detail/app_state.hpp"
#include "framework/window.hpp"

namespace framework {

namespace {

using detail::WindowState;

// Runs `work` with the native window on the UI thread. Called there, the result is the
// operation's own; from another thread it only tells whether the work was handed over.
std::expected<void, Error> fire_and_forget(
    const std::shared_ptr<WindowState>& window,
    std::function<std::expected<void, Error>(detail::NativeWindow&)> work) {
    auto app = window->app.lock();
    if (!app) {
        return std::unexpected(detail::loop_ended_error());
    }
    if (!window->open.load()) {
        return std::unexpected(detail::window_closed_error(window->label));
    }
    if (app->on_ui_thread()) {
        if (!window->native) {
            return std::unexpected(detail::window_closed_error(window->label));
        }
        return work(*window->native);
    }
    const bool handed_over = app->post([window, work = std::move(work)] {
        if (window->open.load() && window->native) {
            static_cast<void>(work(*window->native));
        }
    });
    if (!handed_over) {
        return std::unexpected(detail::loop_ended_error());
    }
    return {};
}

// The one operation with an argument that can be out of range.
std::expected<void, Error> check_operation(const WindowOp& op) {
    if (const auto* resize = std::get_if<op::SetSize>(&op);
        resize != nullptr && !is_valid_window_size(resize->size)) {
        return std::unexpected(Error{"window size out of range"});
    }
    return {};
}

}  // namespace

bool is_valid_window_size(const LogicalSize& size) {
    const auto valid_side = [](double side) {
        return std::isfinite(side) && side >= 1 && side <= largest_window_side;
    };
    return valid_side(size.width) && valid_side(size.height);
}

const std::string& ShellWindow::label() const {
    return state_->label;
}

bool ShellWindow::is_open() const {
    return state_->open.load();
}

std::expected<void, Error> ShellWindow::run(WindowOp op) const {
    if (auto checked = check_operation(op); !checked) {
        return checked;
    }
    return fire_and_forget(state_, [op](detail::NativeWindow& native) { return native.apply(op); });
}

std::expected<std::string, Error> ShellWindow::current_url() const {
    auto app = state_->app.lock();
    if (!app) {
        return std::unexpected(detail::loop_ended_error());
    }
    return app->query<std::string>([window = state_]() -> std::expected<std::string, Error> {
        if (!window->open.load() || !window->native) {
            return std::unexpected(detail::window_closed_error(window->label));
        }
        return window->native->current_url();
    });
}

std::expected<void, Error> ShellWindow::navigate(std::string url) const {
    return fire_and_forget(state_, [url = std::move(url)](detail::NativeWindow& native) {
        native.navigate(url);
        return std::expected<void, Error>{};
    });
}

std::expected<void, Error> ShellWindow::load_alternate_html(std::string html,
                                                            std::string base_uri) const {
    return fire_and_forget(state_, [html = std::move(html),
                                    base_uri = std::move(base_uri)](detail::NativeWindow& native) {
        native.load_alternate_html(html, base_uri);
        return std::expected<void, Error>{};
    });
}

std::expected<void, Error> ShellWindow::clear_browsing_data(std::function<void()> done) const {
    return fire_and_forget(state_, [done = std::move(done)](detail::NativeWindow& native) mutable {
        native.clear_browsing_data(std::move(done));
        return std::expected<void, Error>{};
    });
}

void ShellWindow::on_window_event(std::function<void(const WindowEvent&)> handler) const {
    state_->add_event_handler(std::move(handler));
}

void ShellWindow::on_navigation_failed(
    std::function<bool(const NavigationFailure&)> handler) const {
    state_->add_navigation_handler(std::move(handler));
}

bool ShellWindow::run_on_ui_thread(std::function<void()> work) const {
    auto app = state_->app.lock();
    if (!app) {
        return false;
    }
    if (app->on_ui_thread()) {
        work();
        return true;
    }
    return app->post(std::move(work));
}

}  // namespace framework
