// The main window's first address and its spec.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/detail/app_state.hpp"
#include "setup.hpp"
#include "update/update_slot.hpp"

namespace solvane::shell {
namespace {

// Follows the main window from its first address to the attempt to build it. main_window_address
// chooses between an external URL, the embedded page and no result, and main_window_spec turns an
// address into the window's settings. setup_app is run without an event loop, so it must fail at
// the window build, which lets the tests see what was done before that point.
TEST(MainWindowAddress, Table) {
    struct Case {
        const char* what;
        const char* first_address;
        std::optional<framework::WindowAddress> expected;
    };
    using framework::EmbeddedPage;
    using framework::ExternalUrl;
    // The choice is made on the raw text, by a case-sensitive "http" at the very start, so a
    // capital scheme or a leading blank leads to the embedded page although a URL parser would
    // accept both. Only text that passes this check can give no result, when it then does not
    // parse. The loaded address is the parsed form, so the quotes become %22.
    const Case cases[] = {
        {"https loaded as its parsed form", "https://localhost:8443/a?q=\"x\"",
         ExternalUrl{"https://localhost:8443/a?q=%22x%22"}},
        {"http prefix is enough", "http://localhost/", ExternalUrl{"http://localhost/"}},
        {"capital scheme gives the embedded page", "HTTPS://localhost/",
         EmbeddedPage{"index.html"}},
        {"leading blank gives the embedded page", " https://localhost/",
         EmbeddedPage{"index.html"}},
        {"shorter than four characters", "htt", EmbeddedPage{"index.html"}},
        {"http prefix that does not parse", "http://[", std::nullopt},
    };
    for (const auto& c : cases) {
        auto address = main_window_address(c.first_address);
        ASSERT_EQ(address.has_value(), c.expected.has_value()) << c.what;
        if (!address) {
            continue;
        }
        // Both variants must hold the same kind of address before std::get is used on the expected
        // one, since it throws on a mismatch.
        ASSERT_EQ(address->index(), c.expected->index()) << c.what;
        if (const auto* url = std::get_if<ExternalUrl>(&*address)) {
            EXPECT_EQ(url->url, std::get<ExternalUrl>(*c.expected).url) << c.what;
        } else {
            EXPECT_EQ(std::get<EmbeddedPage>(*address).path, "index.html") << c.what;
        }
    }
}

TEST(MainWindowSpec, FieldsOfTheMainWindow) {
    auto spec =
        main_window_spec(framework::ExternalUrl{"https://localhost/"}, "Solvane", "init();");
    EXPECT_EQ(spec.label, "main");
    EXPECT_EQ(std::get<framework::ExternalUrl>(spec.address).url, "https://localhost/");
    EXPECT_EQ(spec.title, "Solvane");
    EXPECT_EQ(spec.inner_size, (framework::LogicalSize{1280, 800}));
    EXPECT_EQ(spec.min_inner_size, (framework::LogicalSize{480, 360}));
    EXPECT_TRUE(spec.maximized);
    EXPECT_TRUE(spec.visible);
    EXPECT_FALSE(spec.drag_drop_handler);
    EXPECT_EQ(spec.init_scripts, std::vector<std::string>{"init();"});
    // Focus and decorations are compared with a default spec, so a change of the framework's
    // defaults does not break this test.
    const framework::WindowSpec defaults;
    EXPECT_EQ(spec.focused, defaults.focused);
    EXPECT_EQ(spec.decorations, defaults.decorations);
}

// An application whose event loop does not run: setup gets as far as building the main window,
// which fails with the framework's error. The shared sign-in is off, so the start-up policy
// hands back the start address and no watcher starts.
class SetupWithoutEventLoop : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORMEL_SHARED_SIGNIN", "0", 1); }
    void TearDown() override { ::unsetenv("ORMEL_SHARED_SIGNIN"); }

    const framework::ShellHandle app{std::make_shared<framework::detail::AppState>()};
};

TEST_F(SetupWithoutEventLoop, CreatesTheUpdateSlotFirstAndGivesTheWindowBuildsError) {
    // Takes the error from a direct build on the same app, so the message setup must pass on is
    // not written out here.
    const auto expected = app.build_window(framework::WindowSpec{});
    ASSERT_FALSE(expected);
    auto done = setup_app(app, SetupInputs{"Solvane", "https://localhost/"});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, expected.error().message);
    auto slot = app.state<UpdateSlot>();
    ASSERT_NE(slot, nullptr) << "the update slot must exist before the window is built";
    EXPECT_TRUE(slot->with_download([](const UpdateDownload& download) {
        EXPECT_FALSE(download.file_path);
        EXPECT_EQ(download.total, 0u);
        EXPECT_EQ(download.received, 0u);
    }));
}

TEST_F(SetupWithoutEventLoop, AnUpdateSlotAlreadyManagedStaysUnchanged) {
    ASSERT_TRUE(app.manage(UpdateSlot{}));
    auto before = app.state<UpdateSlot>();
    EXPECT_TRUE(before->with_download([](UpdateDownload& download) {
        // Values other than the zeros of a new slot, so a slot that was reset or replaced would
        // show.
        download.total = 10;
        download.received = 4;
    }));
    EXPECT_FALSE(setup_app(app, SetupInputs{"Solvane", "https://localhost/"}));
    EXPECT_EQ(app.state<UpdateSlot>(), before);
    EXPECT_TRUE(before->with_download([](const UpdateDownload& download) {
        EXPECT_EQ(download.total, 10u);
        EXPECT_EQ(download.received, 4u);
    }));
}

TEST_F(SetupWithoutEventLoop, AnHttpFirstAddressThatDoesNotParseEndsTheProcess) {
    // The call runs in a child process, so its exit does not end the test run. The pattern lets
    // other lines come before the message on standard error but nothing after it.
    EXPECT_EXIT(static_cast<void>(setup_app(app, SetupInputs{"Solvane", "http://["})),
                ::testing::ExitedWithCode(101), "(^|\n)invalid start address\n$");
}

}  // namespace
}  // namespace solvane::shell
