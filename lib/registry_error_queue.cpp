#include "lib/registry_error_queue.h"

#include <thread>

#include "platform/registry_hive.h"

namespace qo::lib {

namespace {

std::size_t ThisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

struct QueueState {
    std::mutex mutex;
    RegistryErrorRecorder recorder;
    RegistryErrorUi* ui = nullptr;
    std::unique_ptr<TRaportList> list;
};

QueueState& State() {
    static QueueState state;
    return state;
}

}  // namespace

RegistryErrorRecorder::RegistryErrorRecorder() : windowThread_(ThisThread()) {}

bool RegistryErrorRecorder::OnWindowThread() const { return ThisThread() == windowThread_; }

void RegistryErrorRecorder::RunOnWindowThread(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

void RegistryErrorRecorder::StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) {
    std::lock_guard lock(mutex_);
    interval_ = intervalMs;
    onTimer_ = std::move(onTimer);
}

void RegistryErrorRecorder::StopTimer() {
    std::lock_guard lock(mutex_);
    onTimer_ = nullptr;
}

void RegistryErrorRecorder::ShowInfoBox(const std::string& text, const std::string& caption) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, caption});
}

std::vector<RegistryErrorRecorder::Box> RegistryErrorRecorder::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

bool RegistryErrorRecorder::TimerRunning() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(onTimer_);
}

std::uint32_t RegistryErrorRecorder::TimerInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void RegistryErrorRecorder::Pump() {
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
    FireTimer();
}

void RegistryErrorRecorder::FireTimer() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = onTimer_;
    }
    if (handler) handler();
}

TRaportList::TRaportList(RegistryErrorUi& ui) : FUi(ui) {}

TRaportList::~TRaportList() {
    if (FTimerEnabled) OnTimer();
    FUi.StopTimer();
}

void TRaportList::Add(const std::string& line) {
    if (FLock >= 1) return;
    const std::string folded = platform::FoldRegistryName(line);
    for (const auto& queued : FList)
        if (platform::FoldRegistryName(queued) == folded) return;
    FList.push_back(line);
    FUi.StopTimer();
    FUi.StartTimer(kRegistryErrorDelayMs, [this] { OnTimer(); });
    FTimerEnabled = true;
}

void TRaportList::Clear() { FList.clear(); }

void TRaportList::OnTimer() {
    if (FIsOpenMsgBox) return;
    FUi.StopTimer();
    FTimerEnabled = false;
    if (FList.empty()) return;
    std::string text;
    for (std::size_t i = 0; i < FList.size(); ++i) {
        if (i) text += "\r\n\r\n";
        text += FList[i];
    }
    FIsOpenMsgBox = true;
    FUi.ShowInfoBox(text, "UWAGA! Ważna Informacja.");
    FIsOpenMsgBox = false;
}

RegistryErrorUi& CurrentRegistryErrorUi() {
    QueueState& s = State();
    std::lock_guard lock(s.mutex);
    return s.ui ? *s.ui : s.recorder;
}

void SetRegistryErrorUi(RegistryErrorUi* ui) {
    QueueState& s = State();
    std::lock_guard lock(s.mutex);
    s.list.reset();
    s.ui = ui;
}

TRaportList* RegistryErrorList() {
    QueueState& s = State();
    std::lock_guard lock(s.mutex);
    return s.list.get();
}

void AddRegistryError(const std::string& line) {
    RegistryErrorUi& ui = CurrentRegistryErrorUi();
    if (!ui.OnWindowThread()) {
        ui.RunOnWindowThread([line] { AddRegistryError(line); });
        return;
    }
    QueueState& s = State();
    TRaportList* list = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.list) s.list = std::make_unique<TRaportList>(s.ui ? *s.ui : s.recorder);
        list = s.list.get();
    }
    list->Add(line);
}

void FreeRegistryErrorList() {
    std::unique_ptr<TRaportList> list;
    {
        QueueState& s = State();
        std::lock_guard lock(s.mutex);
        list = std::move(s.list);
    }
}

}  // namespace qo::lib
