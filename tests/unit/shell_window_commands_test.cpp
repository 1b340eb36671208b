// The window commands' rules: labels, titles, clamped sizes, the operations of each op in
// their order with decisive and ignored failures, the address checks and the new window's spec.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "script_reader.hpp"
#include "window/window_commands.hpp"

namespace solvane::shell {
namespace {

using framework::LogicalSize;
using framework::WindowOp;
namespace op = framework::op;

TEST(CleanWindowLabel, KeepsAsciiLettersDigitsUnderscoreAndHyphenUpTo48) {
    struct Case {
        const char* what;
        std::optional<std::string> label;
        std::string expected;
    };
    const std::string sixty(60, 'a');
    const Case cases[] = {
        {"spaces, slash and a Greek letter dropped", "private 1/2\u03b1b", "private12b"},
        {"underscore and hyphen kept", "ormel-battle_7", "ormel-battle_7"},
        {"colon and dot dropped", "a:b.c", "abc"},
        {"60 letters keep their first 48", sixty, std::string(48, 'a')},
        {"48 kept letters after dropped ones", "." + std::string(50, 'b'), std::string(48, 'b')},
        {"dots only", "....", "ormel-game"},
        {"empty", "", "ormel-game"},
        {"not given", std::nullopt, "ormel-game"},
        {"main", "main", "main"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean_window_label(c.label), c.expected) << c.what;
    }
}

TEST(DefaultWindowTitle, ThePersianNameOnlyWhenNoTitleIsGiven) {
    EXPECT_EQ(default_window_title(std::nullopt), "\u0627\u0648\u0631\u0645\u0644");
    EXPECT_EQ(default_window_title(std::nullopt).size(), 10u);
    EXPECT_EQ(default_window_title(std::string()), "");
    EXPECT_EQ(default_window_title(std::string(" Battle ")), " Battle ");
}

TEST(ClampedWindowSize, ClampsWithoutRounding) {
    struct Case {
        const char* what;
        std::optional<double> width;
        std::optional<double> height;
        LogicalSize lower;
        LogicalSize expected;
    };
    const Case cases[] = {
        {"resize defaults", std::nullopt, std::nullopt, RESIZE_MINIMUM, {1280, 800}},
        {"resize 100 x 100000", 100, 100000, RESIZE_MINIMUM, {320, 4320}},
        {"resize fraction kept", 1000.5, 600.25, RESIZE_MINIMUM, {1000.5, 600.25}},
        {"resize upper ends", 8000, -5, RESIZE_MINIMUM, {7680, 240}},
        {"build 200 and no height", 200, std::nullopt, BUILD_MINIMUM, {480, 800}},
        {"build lower ends", 320, 240, BUILD_MINIMUM, {480, 360}},
        {"build fraction kept", 480.5, 4320, BUILD_MINIMUM, {480.5, 4320}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamped_window_size(c.width, c.height, c.lower), c.expected) << c.what;
    }
}

// The operations a command ran, by name; the ones named in `failing` fail.
struct RecordedOps {
    std::vector<std::string> failing;
    std::vector<std::string> ran;
    std::optional<LogicalSize> size;

    RunWindowOp runner() {
        return [this](WindowOp operation) -> std::expected<void, framework::Error> {
            const std::string name = std::visit(
                [this](const auto& o) -> std::string {
                    using Op = std::decay_t<decltype(o)>;
                    if constexpr (std::is_same_v<Op, op::Show>) {
                        return "show";
                    } else if constexpr (std::is_same_v<Op, op::SetFocus>) {
                        return "set_focus";
                    } else if constexpr (std::is_same_v<Op, op::Close>) {
                        return "close";
                    } else if constexpr (std::is_same_v<Op, op::SetSize>) {
                        size = o.size;
                        return "set_size";
                    } else if constexpr (std::is_same_v<Op, op::Center>) {
                        return "center";
                    } else if constexpr (std::is_same_v<Op, op::Maximize>) {
                        return "maximize";
                    } else if constexpr (std::is_same_v<Op, op::Unmaximize>) {
                        return "unmaximize";
                    } else if constexpr (std::is_same_v<Op, op::SetFullscreen>) {
                        return o.on ? "fullscreen on" : "fullscreen off";
                    } else {
                        return o.on ? "decorations on" : "decorations off";
                    }
                },
                operation);
            ran.push_back(name);
            if (std::ranges::find(failing, name) != failing.end()) {
                return std::unexpected(framework::Error{name + " failed"});
            }
            return {};
        };
    }
};

TEST(WindowCtl, RunsEachOpsOperationsInOrderAndOnlyDecisiveFailuresCount) {
    struct Case {
        const char* op;
        std::vector<std::string> failing;
        std::vector<std::string> ran;
        std::optional<std::string> error;
    };
    const std::vector<std::string> size_row{"fullscreen off", "unmaximize", "set_size", "center"};
    const Case cases[] = {
        {"size", {}, size_row, std::nullopt},
        {"size", {"fullscreen off", "unmaximize", "center"}, size_row, std::nullopt},
        {"size", {"set_size"}, {"fullscreen off", "unmaximize", "set_size"}, "set_size failed"},
        {"close", {}, {"close"}, std::nullopt},
        {"close", {"close"}, {"close"}, "close failed"},
        {"front", {}, {"show", "set_focus"}, std::nullopt},
        {"front", {"show"}, {"show", "set_focus"}, std::nullopt},
        {"front", {"set_focus"}, {"show", "set_focus"}, "set_focus failed"},
        {"framed", {}, {"decorations on"}, std::nullopt},
        {"frameless", {"decorations off"}, {"decorations off"}, "decorations off failed"},
        {"maximize", {"maximize"}, {"maximize"}, "maximize failed"},
        {"fullscreen", {}, {"fullscreen on"}, std::nullopt},
    };
    for (const auto& c : cases) {
        RecordedOps ops{.failing = c.failing, .ran = {}, .size = std::nullopt};
        auto reply = window_ctl(c.op, std::nullopt, std::nullopt, ops.runner());
        EXPECT_EQ(ops.ran, c.ran) << c.op;
        if (c.error) {
            ASSERT_FALSE(reply.has_value()) << c.op;
            EXPECT_EQ(reply.error(), *c.error) << c.op;
        } else {
            ASSERT_TRUE(reply.has_value()) << c.op << ": " << reply.error();
            EXPECT_TRUE(reply->is_null()) << c.op;
        }
    }
}

TEST(WindowCtl, SizeReadsTheClampedSizeAndOtherOpsIgnoreIt) {
    RecordedOps sized;
    ASSERT_TRUE(window_ctl("size", 100, 100000, sized.runner()));
    EXPECT_EQ(sized.size, (LogicalSize{320, 4320}));
    RecordedOps fraction;
    ASSERT_TRUE(window_ctl("size", 1000.5, std::nullopt, fraction.runner()));
    EXPECT_EQ(fraction.size, (LogicalSize{1000.5, 800}));
    RecordedOps maximized;
    ASSERT_TRUE(window_ctl("maximize", 100, 100, maximized.runner()));
    EXPECT_EQ(maximized.size, std::nullopt);
}

TEST(WindowCtl, AnythingButAnExactNameIsAnUnknownOpAndRunsNothing) {
    for (const char* name : {"bogus", "Size", " size", "size ", "SIZE", "", "fullscreen\n"}) {
        RecordedOps ops;
        auto reply = window_ctl(name, 800, 600, ops.runner());
        ASSERT_FALSE(reply.has_value()) << "'" << name << "'";
        EXPECT_EQ(reply.error(), "ormel_window_ctl: unknown op");
        EXPECT_TRUE(ops.ran.empty()) << "'" << name << "'";
    }
}

TEST(PanelWindowAddress, AcceptsHttpsOnThePanelHostOnly) {
    const std::string panel = "https://home.example/app/solvane?standalone=1&sv=1.0.0.2";
    struct Case {
        const char* url;
        std::string expected;  // the serialised address, or the error text
        bool accepted;
    };
    const Case cases[] = {
        {"https://home.example/app/x?a=1", "https://home.example/app/x?a=1", true},
        {"https://home.example:8443/x", "https://home.example:8443/x", true},
        {"HTTPS://HOME.EXAMPLE/x", "https://home.example/x", true},
        {"https://user@home.example/x#f", "https://user@home.example/x#f", true},
        {"http://home.example/x", "ormel_open_window: foreign host refused", false},
        {"https://other.example/x", "ormel_open_window: foreign host refused", false},
        {"https://sub.home.example/x", "ormel_open_window: foreign host refused", false},
        {"/app/solvane", "ormel_open_window: bad address", false},
        {"", "ormel_open_window: bad address", false},
    };
    for (const auto& c : cases) {
        auto address = panel_window_address(c.url, panel);
        ASSERT_EQ(address.has_value(), c.accepted) << c.url;
        EXPECT_EQ(c.accepted ? address->address : address.error(), c.expected) << c.url;
    }
    auto no_panel = panel_window_address("https://home.example/", "not an address");
    ASSERT_FALSE(no_panel);
    EXPECT_EQ(no_panel.error(), "ormel_open_window: no panel address");
}

TEST(PanelInitScript, NamesTheFixedPanelAddressAndNoBootLanguage) {
    EXPECT_EQ(panel_init_script("https://h.example/app/solvane?a=1&b=2", "BRIDGE();"),
              "window.__OM_PANEL_URL=\"https://h.example/app/solvane?a=1&b=2\";\nBRIDGE();");
    EXPECT_EQ(panel_init_script(R"(https://h.example/"\)", "B"),
              "window.__OM_PANEL_URL=\"https://h.example/\\\"\\\\\";\nB");
}

TEST(PanelInitScript, AScriptReadsThePanelAddressBack) {
    for (const auto& address : testing::texts_a_literal_must_carry()) {
        const std::string script = "'use strict';var window={};" + panel_init_script(address, "");
        EXPECT_EQ(testing::string_completion_of(script + "window.__OM_PANEL_URL"), address)
            << ::testing::PrintToString(script);
    }
}

TEST(PanelWindowSpec, IsBuiltFromTheRequestWithTheBuildClampsAndNoMinimum) {
    // A panel host that no build has, so that nothing here depends on the build's own.
    auto address =
        panel_window_address("HTTPS://panel.example:8443/game?x=1",
                             "https://panel.example/app/solvane?standalone=1&sv=1.0.0.2");
    ASSERT_TRUE(address);
    const OpenWindowRequest request{.url = "HTTPS://panel.example:8443/game?x=1",
                                    .width = 200,
                                    .height = std::nullopt,
                                    .label = "private game/1",
                                    .title = std::nullopt};
    const framework::WindowSpec spec = panel_window_spec(request, *address);
    EXPECT_EQ(spec.label, "privategame1");
    ASSERT_TRUE(std::holds_alternative<framework::ExternalUrl>(spec.address));
    EXPECT_EQ(std::get<framework::ExternalUrl>(spec.address).url,
              "https://panel.example:8443/game?x=1");
    EXPECT_EQ(spec.title, "\u0627\u0648\u0631\u0645\u0644");
    EXPECT_EQ(spec.inner_size, (LogicalSize{480, 800}));
    EXPECT_EQ(spec.min_inner_size, std::nullopt);
    EXPECT_TRUE(spec.focused);
    EXPECT_FALSE(spec.maximized);
    EXPECT_TRUE(spec.visible);
    ASSERT_EQ(spec.init_scripts.size(), 1u);
    EXPECT_EQ(
        spec.init_scripts[0],
        "window.__OM_PANEL_URL=\"https://panel.example/app/solvane?standalone=1&sv=1.0.0.2\";\n" +
            std::string(BRIDGE_SCRIPT))
        << "the panel address, never the requested one, then the bridge";
    EXPECT_EQ(spec.init_scripts[0].find(request.url), std::string::npos);
}

}  // namespace
}  // namespace solvane::shell
