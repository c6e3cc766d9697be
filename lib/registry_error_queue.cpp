#include "lib/registry_error_queue.h"

#include <memory>
#include <mutex>

#include "platform/registry_hive.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"

namespace qo::lib {

namespace ui = qo::platform::ui;

namespace {

constexpr unsigned kMbTaskModal = 0x2000;
constexpr unsigned kMbTopMost = 0x40000;

struct QueueState {
    std::mutex mutex;
    std::unique_ptr<TRaportList> list;
    // Left over at process exit (nothing freed it at unload): no box any more.
    ~QueueState() {
        if (list) list->Clear();
    }
};

QueueState& State() {
    static QueueState state;
    return state;
}

}  // namespace

TRaportList::TRaportList() : FTimer(ui::App().Dispatch().AddTimer([this] { OnTimer(); })) {}

TRaportList::~TRaportList() {
    if (TimerEnabled()) OnTimer();
    ui::App().Dispatch().RemoveTimer(FTimer);
}

bool TRaportList::TimerEnabled() const { return ui::App().Dispatch().TimerRunning(FTimer); }

void TRaportList::Add(const std::string& line) {
    if (FLock >= 1) return;
    const std::string folded = platform::FoldRegistryName(line);
    for (const auto& queued : FList)
        if (platform::FoldRegistryName(queued) == folded) return;
    FList.push_back(line);
    ui::App().Dispatch().StartTimer(FTimer, kRegistryErrorDelayMs);
}

void TRaportList::Clear() { FList.clear(); }

void TRaportList::OnTimer() {
    if (FIsOpenMsgBox) return;
    ui::App().Dispatch().StopTimer(FTimer);
    if (FList.empty()) return;
    std::string text;
    for (std::size_t i = 0; i < FList.size(); ++i) {
        if (i) text += "\r\n\r\n";
        text += FList[i];
    }
    FIsOpenMsgBox = true;
    ui::MessageBox(text, "UWAGA! Ważna Informacja.",
                   ui::kMbOk | ui::kMbIconInformation | kMbTaskModal | kMbTopMost);
    FIsOpenMsgBox = false;
}

TRaportList* RegistryErrorList() {
    QueueState& s = State();
    std::lock_guard lock(s.mutex);
    return s.list.get();
}

void AddRegistryError(const std::string& line) {
    ui::Dispatcher& dispatcher = ui::App().Dispatch();
    if (!dispatcher.OnWindowThread()) {
        dispatcher.Post([line] { AddRegistryError(line); });
        return;
    }
    QueueState& s = State();
    TRaportList* list = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.list) s.list = std::make_unique<TRaportList>();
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
