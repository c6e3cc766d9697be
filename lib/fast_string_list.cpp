#include "lib/fast_string_list.h"

#include <functional>

#include "platform/text_case.h"

namespace qo::lib {

namespace {

std::string Fold(std::string_view s) { return platform::AnsiUpperCase(s); }

std::size_t FoldedHash(std::string_view s) { return std::hash<std::string>{}(Fold(s)); }

void EraseEntry(std::multimap<std::string, int>& index, const std::string& key, int position) {
    auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == position) {
            index.erase(it);
            return;
        }
    }
}

}  // namespace

TFastStringList::TFastStringList() = default;
TFastStringList::~TFastStringList() = default;

void TFastStringList::IndexLine(int position) {
    const std::string& text = FList[static_cast<std::size_t>(position)].text;
    FValueList.emplace(FoldedHash(text), position);
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) FNameList.emplace(Fold(text.substr(0, eq)), position);
}

void TFastStringList::UnindexLine(int position) {
    const std::string& text = FList[static_cast<std::size_t>(position)].text;
    auto [first, last] = FValueList.equal_range(FoldedHash(text));
    for (auto it = first; it != last; ++it) {
        if (it->second == position) {
            FValueList.erase(it);
            break;
        }
    }
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) EraseEntry(FNameList, Fold(text.substr(0, eq)), position);
}

int TFastStringList::Add(std::string line) { return AddObject(std::move(line), nullptr); }

int TFastStringList::AddObject(std::string line, std::unique_ptr<TFastStringList> object) {
    FList.push_back({std::move(line), std::move(object)});
    const int position = static_cast<int>(FList.size()) - 1;
    IndexLine(position);
    return position;
}

void TFastStringList::AddStrings(const TFastStringList& other) {
    for (const auto& line : other.FList) {
        std::unique_ptr<TFastStringList> copy;
        if (line.object) {
            copy = std::make_unique<TFastStringList>();
            copy->Assign(*line.object);
        }
        AddObject(line.text, std::move(copy));
    }
}

void TFastStringList::Assign(const TFastStringList& other) {
    if (&other == this) return;
    Clear();
    AddStrings(other);
}

std::vector<std::string> TFastStringList::AsStrings() const {
    std::vector<std::string> out;
    out.reserve(FList.size());
    for (const auto& line : FList) out.push_back(line.text);
    return out;
}

void TFastStringList::Clear() {
    FList.clear();
    FValueList.clear();
    FNameList.clear();
}

void TFastStringList::Delete(int position) {
    if (position < 0 || position >= Count()) return;
    UnindexLine(position);
    FList.erase(FList.begin() + position);
    for (auto& entry : FValueList)
        if (entry.second > position) --entry.second;
    for (auto& entry : FNameList)
        if (entry.second > position) --entry.second;
}

std::string TFastStringList::GetName(int position) const {
    const std::string& text = GetStrings(position);
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

TFastStringList* TFastStringList::GetObjects(int position) const {
    return FList.at(static_cast<std::size_t>(position)).object.get();
}

void TFastStringList::SetObjects(int position, std::unique_ptr<TFastStringList> object) {
    FList.at(static_cast<std::size_t>(position)).object = std::move(object);
}

std::unique_ptr<TFastStringList> TFastStringList::TakeObject(int position) {
    return std::move(FList.at(static_cast<std::size_t>(position)).object);
}

const std::string& TFastStringList::GetStrings(int position) const {
    return FList.at(static_cast<std::size_t>(position)).text;
}

void TFastStringList::SetStrings(int position, std::string line) {
    Line& target = FList.at(static_cast<std::size_t>(position));
    if (target.text == line) return;
    UnindexLine(position);
    target.text = std::move(line);
    IndexLine(position);
}

int TFastStringList::Find(const Index& index, std::string_view key) {
    auto [first, last] = index.equal_range(Fold(key));
    if (first == last) return -1;
    return std::prev(last)->second;
}

int TFastStringList::IndexOf(std::string_view line) const {
    auto [first, last] = FValueList.equal_range(FoldedHash(line));
    const std::string folded = Fold(line);
    while (last != first) {
        --last;
        if (Fold(FList[static_cast<std::size_t>(last->second)].text) == folded) return last->second;
    }
    return -1;
}

int TFastStringList::IndexOfName(std::string_view name) const { return Find(FNameList, name); }

}  // namespace qo::lib
