#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace qo::lib {

class THTMLBank;

// A listener of a bank: told of every change of the text and of the bank going.
struct TChangeRec {
    const void* Object = nullptr;
    std::function<void(THTMLBank&)> FChangeEvent;
    std::function<void()> FFreeEvent;
};

// One text split into named HTML sections: a line beginning with "#" opens the section named by
// the rest of the line (upper-cased, not trimmed); "#END" only closes the one before it.
class THTMLBank {
public:
    THTMLBank() = default;
    ~THTMLBank();
    THTMLBank(const THTMLBank&) = delete;
    THTMLBank& operator=(const THTMLBank&) = delete;

    const platform::StringList& Text() const { return FText; }
    // Replaces the text and tells the listeners, unless it is the same text; none clears it.
    void SetText(const platform::StringList* Value);
    // The section's lines joined with LF; empty for an unknown name (any case).
    std::string GetSection(std::string_view Name) const;
    void AddChangeEvent(TChangeRec Rec);
    // Removes the first listener of that object.
    void RemoveChangeEvent(const void* Object);
    // After loading from a window definition: index and notify.
    void Loaded();

private:
    void IndexSections();
    void Notify();

    platform::StringList FText;
    // Upper-cased name and header line; the first header of a name counts.
    std::vector<std::pair<std::string, int>> FSections;
    std::vector<TChangeRec> ChangeList;
};

}  // namespace qo::lib
