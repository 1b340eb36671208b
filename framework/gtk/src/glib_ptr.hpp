#pragma once
// Owning handles for what GLib, GTK and WebKit hand over with a reference or an allocation, so
// that every path out of a scope lets go of it, and a typed box for data given to a C callback.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace framework::gtk {

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* pointer) const noexcept {
        release(pointer);
    }
};

template <class T, auto release>
using GlibPtr = std::unique_ptr<T, Releaser<release>>;

// Any GObject, one reference.
template <class T>
using ObjectPtr = GlibPtr<T, g_object_unref>;
using TextPtr = GlibPtr<gchar, g_free>;
using ErrorPtr = GlibPtr<GError, g_error_free>;
using BytesPtr = GlibPtr<GBytes, g_bytes_unref>;
using TextListPtr = GlibPtr<gchar*, g_strfreev>;

// Lets a C function that gives its result through a `T**` fill an owning handle:
//   GError* out; call(&out) becomes call(out_param(error)).
template <class Owner>
class OutParam {
public:
    explicit OutParam(Owner& owner) : owner_(owner) {}
    ~OutParam() { owner_.reset(raw_); }
    OutParam(const OutParam&) = delete;
    OutParam& operator=(const OutParam&) = delete;
    operator typename Owner::pointer *() && { return &raw_; }

private:
    Owner& owner_;
    typename Owner::pointer raw_ = nullptr;
};

template <class Owner>
OutParam<Owner> out_param(Owner& owner) {
    return OutParam<Owner>(owner);
}

// A value handed to a C callback as its user data. `give` moves it to the heap; the callback
// reads it with `of`, or owns it again with `take` when it is called exactly once; `release`
// is the GDestroyNotify for APIs that free their user data themselves.
template <class T>
struct UserData {
    static T* give(T value) { return new T(std::move(value)); }
    static T& of(gpointer data) { return *static_cast<T*>(data); }
    static std::unique_ptr<T> take(gpointer data) {
        return std::unique_ptr<T>(static_cast<T*>(data));
    }
    static void release(gpointer data) { delete static_cast<T*>(data); }
};

}  // namespace framework::gtk
