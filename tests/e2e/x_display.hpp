#pragma once
// What the person at the test display sees and does: a window's place on the screen, its frame
// and the colours it shows, the active window, and a click of the pointer (through XTest).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace solvane::testing {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The client area of a window (an id as "0x..."), in root coordinates.
std::optional<ScreenRect> client_rect(const std::string& window_id);

// A property of 32-bit cardinals (such as _NET_FRAME_EXTENTS: left, right, top, bottom) of a
// window, or of the root window when `window_id` is empty; empty when it is not set.
std::vector<long> cardinals(const std::string& window_id, const std::string& property);

// The window manager's active window, as "0x..."; empty when none.
std::string active_window();

// How many pixels of the window's client area have `colour` (within 8 of each channel), and
// the middle of their bounding box in root coordinates.
struct ColourSpot {
    long pixels = 0;
    int x = 0;
    int y = 0;
};
ColourSpot find_colour(const std::string& window_id, Rgb colour);

// Moves the pointer to a point of the root window and clicks its first button.
bool click_at(int x, int y);

}  // namespace solvane::testing
