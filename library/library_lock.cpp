#include "library/library_lock.h"

#include "platform/ui/app.h"

namespace qo::library {
namespace {

std::recursive_mutex& LibraryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace

LibraryLock::LibraryLock() : lock_(LibraryMutex()) {
    platform::ui::App().Dispatch().AttachToCurrentThread();
}

}  // namespace qo::library
