#include "platform/ui/timer.h"

#include "platform/ui/app.h"

namespace qo::platform::ui {

Timer::Timer(Window& window, std::string name, Control* parent, int interval_ms)
    : Control(window, std::move(name), parent), interval_(interval_ms) {
    visible = false;
    id_ = App().Dispatch().AddTimer([this] {
        if (on_timer) on_timer(*this);
    });
}

Timer::~Timer() { App().Dispatch().RemoveTimer(id_); }

void Timer::Apply() {
    if (enabled_ && interval_ > 0)
        App().Dispatch().StartTimer(id_, interval_);
    else
        App().Dispatch().StopTimer(id_);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Apply();
}

void Timer::SetInterval(int interval_ms) {
    if (interval_ms == interval_) return;
    interval_ = interval_ms;
    Apply();
}

void Timer::Restart() {
    enabled_ = true;
    Apply();
}

}  // namespace qo::platform::ui
