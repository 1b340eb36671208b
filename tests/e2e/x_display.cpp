/*
 * Reads window state from the X server and fakes a pointer click for the end-to-end tests. Each
 * call opens its own connection through quiet_display, which first installs the quiet error
 * handler, and closes it on return, so a query carries no connection over to the next. Window ids
 * travel as hex text: active_window writes the form that window_of reads back, and an empty id
 * stands for the root window. When the display cannot be opened, the functions give an empty
 * result or false.
 */
#include "x_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace solvane::testing {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

DisplayHandle open_display() {
    return DisplayHandle(XOpenDisplay(nullptr));
}

Window window_of(Display* display, const std::string& id) {
    if (id.empty()) {
        return DefaultRootWindow(display);
    }
    // Base 16 accepts the "0x" prefix, so "0x1a" gives 26. Text that is not a number gives 0.
    return static_cast<Window>(std::strtoul(id.c_str(), nullptr, 16));
}

// Errors of windows that closed meanwhile are expected; Xlib's default handler would exit.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

DisplayHandle quiet_display() {
    // The handler belongs to the whole process, not to one connection, and stays installed
    // afterwards.
    XSetErrorHandler(ignore_errors);
    return open_display();
}

}  // namespace

std::optional<ScreenRect> client_rect(const std::string& window_id) {
    auto display = quiet_display();
    if (!display) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    const Window window = window_of(display.get(), window_id);
    if (XGetWindowAttributes(display.get(), window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in `attributes` is relative to the parent, which may be a window manager's
    // frame, so the window's own corner (0, 0) is translated to the root instead.
    XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                          &child);
    return ScreenRect{x, y, attributes.width, attributes.height};
}

std::vector<long> cardinals(const std::string& window_id, const std::string& property) {
    std::vector<long> values;
    auto display = quiet_display();
    if (!display) {
        return values;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // True looks the atom up without creating it: a name that no client has used gives None, which
    // counts as not set.
    const Atom name = XInternAtom(display.get(), property.c_str(), True);
    if (name == None ||
        XGetWindowProperty(display.get(), window_of(display.get(), window_id), name, 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
        return values;
    }
    if (data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as an array of long, even where long has 64 bits. The
        // request reads at most 64 of them.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

std::string active_window() {
    auto active = cardinals("", "_NET_ACTIVE_WINDOW");
    if (active.empty() || active.front() == 0) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(active.front()));
    return text;
}

ColourSpot find_colour(const std::string& window_id, Rgb colour) {
    ColourSpot spot;
    auto display = quiet_display();
    auto rect = client_rect(window_id);
    if (!display || !rect || rect->width <= 0 || rect->height <= 0) {
        return spot;
    }
    // A failing request also ends as a null image here, because the error handler returns instead
    // of exiting.
    XImage* image = XGetImage(display.get(), window_of(display.get(), window_id), 0, 0,
                              static_cast<unsigned>(rect->width),
                              static_cast<unsigned>(rect->height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return spot;
    }
    const auto near = [](unsigned long channel, std::uint8_t wanted) {
        return std::abs(static_cast<int>(channel) - static_cast<int>(wanted)) <= 8;
    };
    int left = rect->width;
    int right = -1;
    int top = rect->height;
    int bottom = -1;
    // Every second column and row is sampled, so `pixels` counts samples: a matching block of 100
    // by 100 adds 2500.
    for (int y = 0; y < rect->height; y += 2) {
        for (int x = 0; x < rect->width; x += 2) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (near((pixel >> 16) & 0xff, colour.red) && near((pixel >> 8) & 0xff, colour.green) &&
                near(pixel & 0xff, colour.blue)) {
                ++spot.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    XDestroyImage(image);
    if (spot.pixels > 0) {
        // With the window at x 100 and matches from 10 to 20, the middle is 100 + 15 = 115.
        spot.x = rect->x + (left + right) / 2;
        spot.y = rect->y + (top + bottom) / 2;
    }
    return spot;
}

bool click_at(int x, int y) {
    auto display = quiet_display();
    if (!display) {
        return false;
    }
    XTestFakeMotionEvent(display.get(), -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display.get(), 1, True, 0);
    XTestFakeButtonEvent(display.get(), 1, False, 50);
    // Sends the buffered requests and waits until the server has processed them, before the
    // connection closes.
    XSync(display.get(), False);
    return true;
}

}  // namespace solvane::testing
