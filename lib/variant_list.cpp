#include "lib/variant_list.h"

#include "lib/sorted_names.h"

namespace qo::lib {

int TVariantList::Locate(std::string_view name, bool& found) const {
    return LocateName(
        Count(), [this](int i) -> const std::string& { return items_[i].name; }, name, found);
}

void TVariantList::CheckIndex(int index) const { CheckListIndex(index, Count()); }

void TVariantList::Clear() {
    items_.clear();
    FStatus = TVLStatus::svl_OK;
}

const std::string& TVariantList::Names(int index) const {
    CheckIndex(index);
    return items_[index].name;
}

int TVariantList::Add(std::string_view name, const platform::Variant& value) {
    FStatus = TVLStatus::svl_OK;
    bool found;
    const int index = Locate(name, found);
    if (found) {
        items_[index].value->v = value;
    } else {
        items_.insert(
            items_.begin() + index,
            Item{std::string(name), std::make_unique<TRVariantList>(TRVariantList{value})});
    }
    return index;
}

const platform::Variant& TVariantList::GetVariantByName(std::string_view name) {
    bool found;
    const int index = Locate(name, found);
    FStatus = found ? TVLStatus::svl_OK : TVLStatus::svl_NoKey;
    return found ? items_[index].value->v : VNull;
}

void TVariantList::SetVariantByName(std::string_view name, const platform::Variant& value) {
    Add(name, value);
}

const platform::Variant& TVariantList::GetVariants(int index) {
    CheckIndex(index);
    FStatus = TVLStatus::svl_OK;
    return items_[index].value->v;
}

void TVariantList::SetVariants(int index, const platform::Variant& value) {
    CheckIndex(index);
    FStatus = TVLStatus::svl_OK;
    items_[index].value->v = value;
}

bool TVariantList::IsKey(std::string_view name) {
    bool found;
    Locate(name, found);
    FStatus = found ? TVLStatus::svl_OK : TVLStatus::svl_NoKey;
    return found;
}

}  // namespace qo::lib
