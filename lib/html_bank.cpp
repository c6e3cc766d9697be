#include "lib/html_bank.h"

#include <algorithm>

#include "platform/text_case.h"

namespace qo::lib {

THTMLBank::~THTMLBank() {
    const std::vector<TChangeRec> listeners = ChangeList;
    for (const TChangeRec& rec : listeners)
        if (rec.FFreeEvent) rec.FFreeEvent();
}

void THTMLBank::SetText(const platform::StringList* Value) {
    if (!Value && FText.Count() == 0) return;
    if (Value && Value->Text() == FText.Text()) return;
    FText.Clear();
    FSections.clear();
    if (Value) {
        FText = *Value;
        IndexSections();
    }
    Notify();
}

void THTMLBank::IndexSections() {
    FSections.clear();
    for (int i = 0; i < FText.Count(); ++i) {
        const std::string& line = FText[i];
        if (line.empty() || line[0] != '#') continue;
        const std::string name = platform::AnsiUpperCase(std::string_view(line).substr(1));
        if (name == "END") continue;
        const bool known = std::any_of(FSections.begin(), FSections.end(),
                                       [&](const auto& s) { return s.first == name; });
        if (!known) FSections.emplace_back(name, i);
    }
}

void THTMLBank::Notify() {
    const std::vector<TChangeRec> listeners = ChangeList;
    for (const TChangeRec& rec : listeners)
        if (rec.FChangeEvent) rec.FChangeEvent(*this);
}

std::string THTMLBank::GetSection(std::string_view Name) const {
    const std::string name = platform::AnsiUpperCase(Name);
    const auto it = std::find_if(FSections.begin(), FSections.end(),
                                 [&](const auto& s) { return s.first == name; });
    if (it == FSections.end()) return {};
    std::string text;
    for (int i = it->second + 1; i < FText.Count(); ++i) {
        if (!FText[i].empty() && FText[i][0] == '#') break;
        if (i > it->second + 1) text += '\n';
        text += FText[i];
    }
    return text;
}

void THTMLBank::AddChangeEvent(TChangeRec Rec) { ChangeList.push_back(std::move(Rec)); }

void THTMLBank::RemoveChangeEvent(const void* Object) {
    const auto it = std::find_if(ChangeList.begin(), ChangeList.end(),
                                 [Object](const TChangeRec& r) { return r.Object == Object; });
    if (it != ChangeList.end()) ChangeList.erase(it);
}

void THTMLBank::Loaded() {
    IndexSections();
    Notify();
}

}  // namespace qo::lib
