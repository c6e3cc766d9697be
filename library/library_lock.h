#pragma once

#include <mutex>

namespace qo::library {

// Serialises every call into the library: one recursive lock, so that a host callback may call
// back in on the same thread while a second thread waits. The holder's thread is the window
// thread for the length of the call.
class LibraryLock {
public:
    LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    std::unique_lock<std::recursive_mutex> lock_;
};

}  // namespace qo::library
