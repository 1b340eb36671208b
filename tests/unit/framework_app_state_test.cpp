// The application's shared state: managed values by type, pools on first use, the hand-off
// when no event loop runs.
#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <thread>

#include "framework/app.hpp"
#include "framework/detail/app_state.hpp"

namespace {

using framework::ShellHandle;
using framework::detail::AppState;

struct Slot {
    std::string path;
    int received = 0;
};

TEST(FrameworkManagedState, TheFirstValueOfATypeStays) {
    const ShellHandle app(std::make_shared<AppState>());
    EXPECT_TRUE(app.manage(Slot{"first", 1}));
    EXPECT_FALSE(app.manage(Slot{"second", 2})) << "a second value of the type is dropped";
    auto slot = app.state<Slot>();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->path, "first");
    EXPECT_EQ(slot->received, 1);
}

TEST(FrameworkManagedState, TypesAreKeptApart) {
    const ShellHandle app(std::make_shared<AppState>());
    EXPECT_EQ(app.state<Slot>(), nullptr);
    EXPECT_TRUE(app.manage(42));
    EXPECT_TRUE(app.manage(Slot{"slot", 0}));
    ASSERT_NE(app.state<int>(), nullptr);
    EXPECT_EQ(*app.state<int>(), 42);
    EXPECT_EQ(app.state<Slot>()->path, "slot");
}

TEST(FrameworkManagedState, EveryHandleSeesTheSameValue) {
    const ShellHandle app(std::make_shared<AppState>());
    app.manage(Slot{"shared", 0});
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is tested
    const ShellHandle copy = app;
    copy.state<Slot>()->received = 7;
    EXPECT_EQ(app.state<Slot>()->received, 7);
}

TEST(FrameworkPools, TheRuntimeAndTheBlockingPoolAreTwoPools) {
    const ShellHandle app(std::make_shared<AppState>());
    asio::thread_pool& runtime = app.async_runtime();
    asio::thread_pool& blocking = app.blocking_pool();
    EXPECT_NE(&runtime, &blocking);
    EXPECT_EQ(&runtime, &app.async_runtime()) << "created once, on first use";

    // A task on the runtime waits for blocking work without holding the blocking pool's caller.
    std::promise<bool> done;
    asio::post(runtime, [&] {
        std::promise<std::thread::id> worker;
        asio::post(blocking, [&] { worker.set_value(std::this_thread::get_id()); });
        done.set_value(worker.get_future().get() != std::this_thread::get_id());
    });
    EXPECT_TRUE(done.get_future().get());
}

TEST(FrameworkPools, TheLastHandleMayGoAwayOnAPoolThread) {
    // The posting thread gives its handle away with the work, so the state (and its pool) may
    // be destroyed while that thread is still inside the post; the pool must outlive the post.
    // Many rounds make that overlap likely; a sanitizer build sees any use of a freed pool.
    for (int round = 0; round < 200; ++round) {
        std::promise<void> released;
        auto done = released.get_future();
        {
            auto state = std::make_shared<AppState>();
            asio::thread_pool& runtime = state->async_runtime();
            asio::post(runtime, [state = std::move(state), &released]() mutable {
                state.reset();  // destroys the state, and with it its own pool, from inside it
                released.set_value();
            });
        }
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
    }
}

TEST(FrameworkHandOff, WithoutARunningLoopNothingIsHandedOver) {
    auto state = std::make_shared<AppState>();
    EXPECT_FALSE(state->post([] {}));
    auto answer = state->query<int>([]() -> std::expected<int, framework::Error> { return 1; });
    ASSERT_FALSE(answer) << "a query must not wait for a loop that is not there";
    EXPECT_EQ(answer.error().message, framework::detail::loop_ended_error().message);
}

TEST(FrameworkWindows, LookupByLabelFindsOnlyOpenWindows) {
    auto state = std::make_shared<AppState>();
    auto main = std::make_shared<framework::detail::WindowState>("main", state);
    ASSERT_TRUE(state->add_window(main));
    EXPECT_FALSE(state->add_window(std::make_shared<framework::detail::WindowState>("main", state)))
        << "labels are unique";
    const ShellHandle app(state);
    ASSERT_TRUE(app.get_window("main"));
    EXPECT_EQ(app.get_window("main")->label(), "main");
    EXPECT_FALSE(app.get_window("Main"));
    main->mark_closed();
    EXPECT_FALSE(app.get_window("main")) << "a closed window is not found";
}

TEST(FrameworkWindows, OperationsOnAClosedWindowFail) {
    auto state = std::make_shared<AppState>();
    auto window = std::make_shared<framework::detail::WindowState>("main", state);
    window->mark_closed();
    const framework::ShellWindow handle(window);
    auto shown = handle.run(framework::op::Show{});
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message, framework::detail::window_closed_error("main").message);
}

// Sizes at the edges of the window size rule, and whether it admits them.
struct SizeCase {
    const char* name;
    framework::LogicalSize size;
    bool valid;
};
constexpr double infinity = std::numeric_limits<double>::infinity();
const SizeCase size_cases[] = {
    {"the smallest", {1, 1}, true},
    {"the largest", {100000, 100000}, true},
    {"a fraction", {1000.5, 600.25}, true},
    {"no width", {0, 600}, false},
    {"under one pixel high", {800, 0.99}, false},
    {"a negative width", {-800, 600}, false},
    {"just wider than the largest", {100000.5, 600}, false},
    {"far too tall", {800, 1e9}, false},
    {"not a number", {std::nan(""), 600}, false},
    {"infinitely wide", {infinity, 600}, false},
    {"negative infinity high", {800, -infinity}, false},
};

TEST(FrameworkWindowSize, BuildingRefusesASizeOutOfRangeBeforeTheBackend) {
    // Without a running loop a valid spec gets as far as the hand-over, and fails there.
    const ShellHandle app(std::make_shared<AppState>());
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.name);
        framework::WindowSpec spec;
        spec.label = "sized";
        spec.inner_size = c.size;
        auto built = app.build_window(spec);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().message, c.valid ? framework::detail::loop_ended_error().message
                                                 : "window `sized`: invalid inner size");
    }
}

TEST(FrameworkWindowSize, ResizingRefusesASizeOutOfRangeBeforeTheBackend) {
    // The window is closed, so a valid size gets as far as the window, and fails there.
    auto state = std::make_shared<AppState>();
    auto window = std::make_shared<framework::detail::WindowState>("main", state);
    window->mark_closed();
    const framework::ShellWindow handle(window);
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.name);
        auto resized = handle.run(framework::op::SetSize{c.size});
        ASSERT_FALSE(resized);
        EXPECT_EQ(resized.error().message,
                  c.valid ? framework::detail::window_closed_error("main").message
                          : "window size out of range");
    }
}

}  // namespace
