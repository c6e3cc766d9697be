#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

namespace qo::platform::ui {

// A toolkit that draws nothing: it keeps what the bridge asked for and lets the test act as the
// person at the keyboard, one step per turn of the loop.
class FakeToolkit : public Toolkit {
public:
    std::deque<std::function<void(FakeToolkit&)>> steps;
    std::map<int, WidgetState> states;
    std::map<int, int> window_of;
    std::map<int, ToolkitWindowSpec> windows;
    std::vector<int> focused;
    ToolkitEvents* events = nullptr;

    // The widget of that window (0: the newest) that shows this text.
    int Widget(const std::string& text, int window = 0) const {
        if (window == 0) window = windows.rbegin()->first;
        for (const auto& [id, s] : states)
            if (window_of.at(id) == window && s.text == text) return id;
        throw std::out_of_range("no widget " + text);
    }
    int Newest() const { return windows.rbegin()->first; }

    void SetEvents(ToolkitEvents* e) override { events = e; }
    double FontScale() override { return 1.5; }
    int CreateWindow(const ToolkitWindowSpec& spec) override {
        windows[++next] = spec;
        return next;
    }
    void UpdateWindow(int window, const ToolkitWindowSpec& spec) override {
        windows[window] = spec;
    }
    void ShowWindow(int, bool) override {}
    void DestroyWindow(int window) override { windows.erase(window); }
    int CreateWidget(int window, WidgetKind) override {
        window_of[++next] = window;
        return next;
    }
    void UpdateWidget(int widget, const WidgetState& state) override { states[widget] = state; }
    void Focus(int widget) override { focused.push_back(widget); }
    void Iterate(int) override {
        if (steps.empty()) throw std::logic_error("the person has nothing more to do");
        auto step = std::move(steps.front());
        steps.pop_front();
        step(*this);
    }
    bool Settled(int) override { return true; }
    bool SavePng(int, const std::string&) override { return false; }
    std::vector<int> ClippedWidgets(int) override { return {}; }
    std::optional<int> RunMenu(int, Point, const std::vector<std::string>&,
                               const std::vector<bool>&) override {
        return std::nullopt;
    }
    std::optional<std::string> RunChooser(const ChooserRequest&) override { return std::nullopt; }
    void SetClipboard(const std::string&) override {}
    std::string Clipboard() override { return {}; }
    std::vector<Rect> WorkAreas() override { return {}; }
    Point Pointer() override { return {}; }
    void SetBusyCursor(bool) override {}
    void Beep() override {}
    void Navigate(int, const std::string&) override {}

private:
    int next = 0;
};

}  // namespace qo::platform::ui
