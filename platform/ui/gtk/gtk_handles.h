#pragma once

#include <glib-object.h>

#include <memory>

namespace qo::platform::ui::gtk {

// A reference to a GObject (a paintable, texture, render node owner, style provider) released
// with the holder.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace qo::platform::ui::gtk
