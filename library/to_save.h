#pragma once

#include <string>
#include <vector>

namespace qo::library {

// A save notice for the host: a form's identifier and its whole send-log text.
struct TRToSave {
    std::string ID;
    std::string Data;
};

// The queue of save notices: at most one per identifier, first queued first.
class TToSave {
public:
    // A notice for an identifier already queued replaces its data where it stands.
    void Add(const std::string& ID, const std::string& Data);
    // Takes the first notice out; false when the queue is empty.
    bool GetR(TRToSave& Record);
    bool Empty() const { return FList.empty(); }

private:
    std::vector<TRToSave> FList;
};

}  // namespace qo::library
