#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qo::lib {

// What the registry error queue needs from the window system: a timer and a message box on
// the window thread, and a way to hand work to that thread.
class RegistryErrorUi {
public:
    virtual ~RegistryErrorUi() = default;
    virtual bool OnWindowThread() const = 0;
    virtual void RunOnWindowThread(std::function<void()> job) = 0;
    virtual void StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) = 0;
    virtual void StopTimer() = 0;
    // A system box with no owner: OK button, information icon, task-modal, topmost.
    virtual void ShowInfoBox(const std::string& text, const std::string& caption) = 0;
};

// Stand-in until the UI layer drives the queue: records every box, runs handed-over jobs and
// fires the timer when the test says so.
class RegistryErrorRecorder : public RegistryErrorUi {
public:
    RegistryErrorRecorder();
    bool OnWindowThread() const override;
    void RunOnWindowThread(std::function<void()> job) override;
    void StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) override;
    void StopTimer() override;
    void ShowInfoBox(const std::string& text, const std::string& caption) override;

    struct Box {
        std::string text;
        std::string caption;
    };
    std::vector<Box> Boxes() const;
    bool TimerRunning() const;
    std::uint32_t TimerInterval() const;
    // Runs the jobs handed over by other threads, then fires the timer when it runs.
    void Pump();
    void FireTimer();

private:
    mutable std::mutex mutex_;
    std::size_t windowThread_;
    std::vector<std::function<void()>> jobs_;
    std::function<void()> onTimer_;
    std::uint32_t interval_ = 0;
    std::vector<Box> boxes_;
};

// The queue of registry error lines shown together in one box.
class TRaportList {
public:
    explicit TRaportList(RegistryErrorUi& ui);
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

private:
    void OnTimer();

    RegistryErrorUi& FUi;
    std::int32_t FLock = 0;
    std::vector<std::string> FList;
    bool FIsOpenMsgBox = false;
    bool FTimerEnabled = false;
};

inline constexpr std::uint32_t kRegistryErrorDelayMs = 100;

// Queues a line in the process-wide queue (made on first use); from another thread the line
// is handed to the window thread.
void AddRegistryError(const std::string& line);
// The process-wide queue, or null before the first line.
TRaportList* RegistryErrorList();
// Chooses the window system the queue uses; null returns to the built-in recorder.
void SetRegistryErrorUi(RegistryErrorUi* ui);
RegistryErrorUi& CurrentRegistryErrorUi();
// Frees the queue, showing what is still pending. Called from the unload list.
void FreeRegistryErrorList();

}  // namespace qo::lib
