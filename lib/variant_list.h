#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace qo::lib {

enum class TVLStatus { svl_OK, svl_NoKey };

struct TRVariantList {
    platform::Variant v;
};

// Named variant values, ordered by name without regard to case (Polish collation), one value per
// name. Every operation sets Status: svl_NoKey when a name it looked up is missing (a getter then
// returns VNull, an unassigned value), svl_OK otherwise.
class TVariantList {
public:
    TVariantList() = default;
    TVariantList(const TVariantList&) = delete;
    TVariantList& operator=(const TVariantList&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Names(int index) const;

    // Sets the value of a known name, else adds the name. Returns its index.
    int Add(std::string_view name, const platform::Variant& value);
    const platform::Variant& GetVariantByName(std::string_view name);
    // Adds a missing name.
    void SetVariantByName(std::string_view name, const platform::Variant& value);
    const platform::Variant& GetVariants(int index);
    void SetVariants(int index, const platform::Variant& value);
    bool IsKey(std::string_view name);
    // True for an unassigned or null value.
    static bool IsNull(const platform::Variant& value) { return value.IsEmptyOrNull(); }

    TVLStatus Status() const { return FStatus; }

    const platform::Variant VNull;

private:
    struct Item {
        std::string name;
        std::unique_ptr<TRVariantList> value;
    };
    int Locate(std::string_view name, bool& found) const;
    void CheckIndex(int index) const;

    std::vector<Item> items_;
    TVLStatus FStatus = TVLStatus::svl_OK;
};

}  // namespace qo::lib
