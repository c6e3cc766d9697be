#include "platform/net_state.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <mutex>

namespace qo::platform {

namespace {

std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}
std::function<bool()>& Source() {
    static std::function<bool()> source;
    return source;
}

bool SystemConnected() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* a = list; a != nullptr && !connected; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        connected = a->ifa_addr != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return connected;
}

}  // namespace

bool InternetConnected() {
    std::function<bool()> source;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        source = Source();
    }
    return source ? source() : SystemConnected();
}

void SetInternetStateSource(std::function<bool()> source) {
    std::lock_guard<std::mutex> guard(SourceLock());
    Source() = std::move(source);
}

}  // namespace qo::platform
