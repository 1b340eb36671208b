// The framework's own drop handling, for windows built with the drag-drop handler on: files
// dragged in from outside the application are taken by the framework and reported to the
// window's page as events with their paths, instead of being dropped into the page.
//   framework://drag-enter  {"position": {x, y}}
//   framework://drag-drop   {"paths": [...], "position": {x, y}}
//   framework://drag-leave  null
// Drags that carry no files, and drags that start inside the application, stay with the webview.
#include <string>
#include <vector>

#include "glib_ptr.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {

namespace {

using json = nlohmann::json;

struct DropState {
    std::weak_ptr<detail::WindowState> window;
    bool hovering = false;
    bool awaiting_data = false;
    bool dropped = false;
};
using DropUserData = UserData<DropState>;

GdkAtom uri_list() {
    return gdk_atom_intern_static_string("text/uri-list");
}

bool carries_outside_files(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr) {
        return false;
    }
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) {
            return true;
        }
    }
    return false;
}

void emit(const DropState& state, const char* event, const json& payload) {
    auto window = state.window.lock();
    auto app = window ? window->app.lock() : nullptr;
    if (app) {
        // On the UI thread the event is delivered at once and cannot fail.
        (void)ShellHandle(app).emit_to(window->label, event, payload);
    }
}

json position(GtkWidget* widget, gint x, gint y) {
    const int scale = gtk_widget_get_scale_factor(widget);
    return {{"x", x * scale}, {"y", y * scale}};
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
    auto& state = DropUserData::of(data);
    if (!carries_outside_files(context)) {
        return FALSE;
    }
    if (!state.hovering) {
        state.hovering = true;
        state.dropped = false;
        emit(state, "framework://drag-enter", {{"position", position(widget, x, y)}});
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;  // the webview does not see the drag
}

constexpr const char* state_key = "framework-file-drop";

// Runs once the current drag event is over; its source holds a reference on the webview
// meanwhile.
gboolean emit_leave_unless_dropped(gpointer widget) {
    const auto* state = static_cast<DropState*>(g_object_get_data(G_OBJECT(widget), state_key));
    if (state != nullptr && !state->dropped) {
        emit(*state, "framework://drag-leave", nullptr);
    }
    return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto& state = DropUserData::of(data);
    if (!state.hovering) {
        return;
    }
    state.hovering = false;
    // GTK also leaves just before a drop; only a leave without a drop is reported.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, emit_leave_unless_dropped, g_object_ref(widget),
                    g_object_unref);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
    auto& state = DropUserData::of(data);
    if (!carries_outside_files(context)) {
        return FALSE;
    }
    state.dropped = true;
    state.awaiting_data = true;
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto& state = DropUserData::of(data);
    if (!state.awaiting_data) {
        return;  // the webview's own request
    }
    state.awaiting_data = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    json paths = json::array();
    if (const TextListPtr uris{gtk_selection_data_get_uris(selection)}) {
        for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
            if (const TextPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) {
                paths.push_back(std::string(path.get()));
            }
        }
    }
    gtk_drag_finish(context, TRUE, FALSE, time);
    emit(state, "framework://drag-drop", {{"paths", paths}, {"position", position(widget, x, y)}});
}

template <class Handler>
void connect(GtkWidget* widget, const char* signal, Handler handler, DropState* state) {
    g_signal_connect(widget, signal, reinterpret_cast<GCallback>(handler), state);
}

}  // namespace

void install_file_drop_handler(WebKitWebView* webview,
                               const std::shared_ptr<detail::WindowState>& window) {
    DropState* state = DropUserData::give(DropState{window});
    GtkWidget* widget = GTK_WIDGET(webview);
    // Freed with the webview, after its signal handlers are gone.
    g_object_set_data_full(G_OBJECT(webview), state_key, state, DropUserData::release);
    connect(widget, "drag-motion", on_drag_motion, state);
    connect(widget, "drag-leave", on_drag_leave, state);
    connect(widget, "drag-drop", on_drag_drop, state);
    connect(widget, "drag-data-received", on_drag_data_received, state);
}

}  // namespace framework::gtk
