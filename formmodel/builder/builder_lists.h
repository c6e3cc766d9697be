#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"
#include "platform/variant.h"

namespace qo::formmodel {

// Definitions registered or loaded in one builder, each by its identifier (any case). A second
// entry under a known identifier is kept but never found before the first.
class TDigXList {
public:
    // Folder, when given, is where the definition's file lies.
    void AddDigX(std::string_view ID, std::string Stream, std::filesystem::path Folder = {});
    bool DigXExists(std::string_view ID) const { return DIGXByID(ID) != nullptr; }
    // The definition's bytes, or null.
    const std::string* DIGXByID(std::string_view ID) const;
    // The folder of the definition's file; empty for one given as data or not registered.
    std::filesystem::path FolderByID(std::string_view ID) const;
    void Clear() { FList.clear(); }
    int Count() const { return static_cast<int>(FList.size()); }

private:
    struct Item {
        std::string Key;  // upper-cased identifier
        std::unique_ptr<std::string> Stream;
        std::filesystem::path Folder;
    };
    const Item* Find(std::string_view ID) const;
    std::vector<Item> FList;  // sorted by Key, equal keys in order of adding
};

enum class TVLStatus { svl_OK, svl_NoKey };

// The builder's named values that scripts export: names compared without regard to case, one
// value per name, and an empty or null value never stored.
class TVariantList {
public:
    // Sets or adds the value; an empty or null value removes the name and gives -1.
    int Add(std::string_view Name, const platform::Variant& Value);
    // The value and svl_OK, or an unassigned value and svl_NoKey.
    TVLStatus GetVariantByName(std::string_view Name, platform::Variant& Value);
    void SetVariantByName(std::string_view Name, const platform::Variant& Value);
    bool IsKey(std::string_view Name);
    static bool IsNull(const platform::Variant& Value) { return Value.IsEmptyOrNull(); }
    const platform::Variant& Variants(int Index) const { return FItems.at(Index).v; }
    void SetVariants(int Index, const platform::Variant& Value) { FItems.at(Index).v = Value; }
    const std::string& Names(int Index) const { return FItems.at(Index).Name; }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear();
    TVLStatus Status() const { return FStatus; }
    const platform::Variant VNull;

private:
    struct TRVariantList {
        std::string Name;
        platform::Variant v;
    };
    int IndexOf(std::string_view Name, bool& Found) const;

    std::vector<TRVariantList> FItems;  // sorted by upper-cased name
    TVLStatus FStatus = TVLStatus::svl_NoKey;
};

// String lists by name (any case), created empty on first request and owned.
class TListaList {
public:
    platform::StringList& GetLista(std::string_view Name);

private:
    std::map<std::string, std::unique_ptr<platform::StringList>> FLista;
};

}  // namespace qo::formmodel
