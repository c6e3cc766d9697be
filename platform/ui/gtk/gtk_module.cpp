// The toolkit module the library loads when a display is present: it alone links GTK.
#include "platform/ui/gtk/gtk_toolkit.h"

extern "C" __attribute__((visibility("default"))) qo::platform::ui::Toolkit* qo_toolkit_create() {
    try {
        return qo::platform::ui::gtk::CreateGtkToolkit().release();
    } catch (...) {
        return nullptr;
    }
}
