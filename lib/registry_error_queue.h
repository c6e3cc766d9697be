#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qo::lib {

inline constexpr std::uint32_t kRegistryErrorDelayMs = 100;

// The queue of registry error lines, shown together in one box on the window thread 100 ms
// after the last new line. Lines already shown stay queued, so each box repeats them all.
class TRaportList {
public:
    TRaportList();
    ~TRaportList();
    TRaportList(const TRaportList&) = delete;
    TRaportList& operator=(const TRaportList&) = delete;

    void Add(const std::string& line);
    void Clear();
    int Count() const { return static_cast<int>(FList.size()); }
    std::string GetItem(int index) const { return FList.at(static_cast<std::size_t>(index)); }
    void Lock() { ++FLock; }
    void Unlock() {
        if (FLock > 0) --FLock;
    }
    bool TimerEnabled() const;

private:
    void OnTimer();

    std::int32_t FLock = 0;
    std::vector<std::string> FList;
    bool FIsOpenMsgBox = false;
    int FTimer = 0;  // dispatcher timer id
};

// Queues a line in the process-wide queue (made by the first line); from another thread the
// line is handed to the window thread.
void AddRegistryError(const std::string& line);
// The process-wide queue, or null before the first line.
TRaportList* RegistryErrorList();
// Frees the queue, showing what is still pending. Called from the unload list.
void FreeRegistryErrorList();

}  // namespace qo::lib
