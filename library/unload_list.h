#pragma once

#include <vector>

namespace qo::library {

struct TLibState;

// One step of unloading: what it frees, and how.
struct UnloadStep {
    const char* What;
    void (*Free)(TLibState& State);
};

// The library's unload order, first freed first: every library-wide object that unloading frees
// has its step here, and nothing is freed as a side effect of another object's end.
const std::vector<UnloadStep>& UnloadList();
void RunUnloadList(TLibState& State);

// Makes what the steps still use (the clock, the window layer, the report's holder, the INI
// files' shared state). Called before the library's state is made, so that all of it is freed
// after the list has run.
void MakeWhatOutlivesTheUnloadList();

}  // namespace qo::library
