// Leak reports that the sanitizer build ignores: allocations that the system's font
// configuration and JavaScript engine keep for the life of the process. Linked into every
// program that runs the GTK backend (App::run refers to it).
#include "gtk_backend.hpp"

#ifdef SOLVANE_SANITIZE_BUILD
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libdbus-1.so\n";
}
#endif

namespace framework::gtk {

bool sanitizer_suppressions_linked() {
    return true;
}

}  // namespace framework::gtk
