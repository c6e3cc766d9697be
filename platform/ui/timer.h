#pragma once

#include <functional>
#include <string>

#include "platform/ui/control.h"

namespace qo::platform::ui {

// A window's timer. It ticks on the window thread through the dispatcher while enabled; enabling
// it or changing the interval starts the interval anew, so a disable-enable pair restarts it.
class Timer : public Control {
public:
    Timer(Window& window, std::string name, Control* parent, int interval_ms = 1000);
    ~Timer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int interval_ms);
    // Restarts a running timer's interval (disable and enable again).
    void Restart();

    std::function<void(Timer&)> on_timer;

private:
    void Apply();

    int id_;
    int interval_;
    bool enabled_ = false;
};

}  // namespace qo::platform::ui
