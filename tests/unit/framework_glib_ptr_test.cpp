// The GTK backend's owning handles against GLib itself: an out-parameter fills its handle, a
// handle drops exactly the one reference it holds, and callback data is freed by GLib's own
// destroy notification. The sanitizer build reports any allocation a handle fails to free.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "glib_ptr.hpp"

namespace framework::gtk {
namespace {

TEST(FrameworkGlibPtr, AnOutParameterFillsItsHandle) {
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "framework_glib_ptr_contents";
    std::ofstream(file) << "contents";
    TextPtr text;
    ErrorPtr error;
    ASSERT_TRUE(g_file_get_contents(file.c_str(), out_param(text), nullptr, out_param(error)));
    EXPECT_EQ(std::string(text.get()), "contents");
    EXPECT_FALSE(error);

    std::filesystem::remove(file);
    EXPECT_FALSE(g_file_get_contents(file.c_str(), out_param(text), nullptr, out_param(error)));
    EXPECT_FALSE(text) << "a handle is refilled, not kept, by a second call";
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
}

void note_finalized(gpointer finalized, GObject*) {
    *static_cast<bool*>(finalized) = true;
}

TEST(FrameworkGlibPtr, AnObjectHandleDropsOnlyItsOwnReference) {
    bool finalized = false;
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    g_object_weak_ref(object, note_finalized, &finalized);
    g_object_ref(object);
    { const ObjectPtr<GObject> held(object); }
    EXPECT_FALSE(finalized) << "the other reference keeps the object";
    { const ObjectPtr<GObject> last(object); }
    EXPECT_TRUE(finalized);
}

// Counts its own destruction, so that a box freed twice or never shows.
struct Counted {
    int* destroyed;
    explicit Counted(int* counter) : destroyed(counter) {}
    Counted(Counted&& other) noexcept : destroyed(std::exchange(other.destroyed, nullptr)) {}
    ~Counted() {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
};

gboolean never_runs(gpointer) {
    return G_SOURCE_REMOVE;
}

TEST(FrameworkGlibPtr, CallbackDataIsFreedOnceWhetherTheCallbackRanOrNot) {
    int destroyed = 0;
    // A source removed before it ran: GLib's destroy notification frees the box.
    const guint source =
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, never_runs,
                        UserData<Counted>::give(Counted(&destroyed)), UserData<Counted>::release);
    EXPECT_EQ(destroyed, 0);
    g_source_remove(source);
    EXPECT_EQ(destroyed, 1);

    // A one-shot callback takes the box back and frees it when it returns.
    gpointer data = UserData<Counted>::give(Counted(&destroyed));
    EXPECT_EQ(UserData<Counted>::of(data).destroyed, &destroyed);
    { const auto taken = UserData<Counted>::take(data); }
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace framework::gtk
