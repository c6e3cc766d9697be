/*
 * A linear search keeps identifiers unique in a vector whose front is the oldest notice, so
 * callers can drain it by calling GetR until it returns false.
 */
#include "library/to_save.h"

#include <algorithm>

namespace qo::library {

void TToSave::Add(const std::string& ID, const std::string& Data) {
    const auto it =
        std::find_if(FList.begin(), FList.end(), [&](const TRToSave& r) { return r.ID == ID; });
    if (it != FList.end())
        it->Data = Data;
    else
        FList.push_back({ID, Data});
}

bool TToSave::GetR(TRToSave& Record) {
    // Record is left untouched when there is nothing to take.
    if (FList.empty()) return false;
    Record = std::move(FList.front());
    FList.erase(FList.begin());
    return true;
}

}  // namespace qo::library
