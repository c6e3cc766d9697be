#include "formmodel/builder/builder_lists.h"

#include <algorithm>

#include "platform/text_case.h"

namespace qo::formmodel {

namespace {

std::string Key(std::string_view name) { return platform::AnsiUpperCase(name); }

}  // namespace

void TDigXList::AddDigX(std::string_view ID, std::string Stream, std::filesystem::path Folder) {
    std::string key = Key(ID);
    auto at = std::upper_bound(FList.begin(), FList.end(), key,
                               [](const std::string& k, const Item& item) { return k < item.Key; });
    FList.insert(at, Item{std::move(key), std::make_unique<std::string>(std::move(Stream)),
                          std::move(Folder)});
}

const TDigXList::Item* TDigXList::Find(std::string_view ID) const {
    const std::string key = Key(ID);
    auto at = std::lower_bound(FList.begin(), FList.end(), key,
                               [](const Item& item, const std::string& k) { return item.Key < k; });
    return at != FList.end() && at->Key == key ? &*at : nullptr;
}

const std::string* TDigXList::DIGXByID(std::string_view ID) const {
    const Item* item = Find(ID);
    return item ? item->Stream.get() : nullptr;
}

std::filesystem::path TDigXList::FolderByID(std::string_view ID) const {
    const Item* item = Find(ID);
    return item ? item->Folder : std::filesystem::path();
}

int TVariantList::IndexOf(std::string_view Name, bool& Found) const {
    const std::string key = Key(Name);
    auto at = std::lower_bound(
        FItems.begin(), FItems.end(), key,
        [](const TRVariantList& item, const std::string& k) { return Key(item.Name) < k; });
    Found = at != FItems.end() && Key(at->Name) == key;
    return static_cast<int>(at - FItems.begin());
}

int TVariantList::Add(std::string_view Name, const platform::Variant& Value) {
    bool found = false;
    int index = IndexOf(Name, found);
    int result = -1;
    const bool empty = IsNull(Value) || (Value.IsString() && Value.RawString().empty());
    if (empty) {
        if (found) FItems.erase(FItems.begin() + index);
    } else if (found) {
        FItems[index].v = Value;
        result = index;
    } else {
        FItems.insert(FItems.begin() + index, TRVariantList{std::string(Name), Value});
        result = index;
    }
    FStatus = FItems.empty() ? TVLStatus::svl_NoKey : TVLStatus::svl_OK;
    return result;
}

TVLStatus TVariantList::GetVariantByName(std::string_view Name, platform::Variant& Value) {
    bool found = false;
    const int index = IndexOf(Name, found);
    Value = found ? FItems[index].v : VNull;
    FStatus = found ? TVLStatus::svl_OK : TVLStatus::svl_NoKey;
    return FStatus;
}

void TVariantList::SetVariantByName(std::string_view Name, const platform::Variant& Value) {
    bool found = false;
    const int index = IndexOf(Name, found);
    if (found)
        FItems[index].v = Value;
    else
        Add(Name, Value);
    FStatus = TVLStatus::svl_OK;
}

bool TVariantList::IsKey(std::string_view Name) {
    bool found = false;
    IndexOf(Name, found);
    FStatus = found ? TVLStatus::svl_OK : TVLStatus::svl_NoKey;
    return found;
}

void TVariantList::Clear() {
    FItems.clear();
    FStatus = TVLStatus::svl_NoKey;
}

platform::StringList& TListaList::GetLista(std::string_view Name) {
    auto& slot = FLista[Key(Name)];
    if (!slot) slot = std::make_unique<platform::StringList>();
    return *slot;
}

}  // namespace qo::formmodel
