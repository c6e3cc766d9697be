#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace qo::formmodel {

class TOrvikXSDXML;
class TMainObj;
class TXSDClass;
class TXSDUnique;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A string list of model objects: each line a key with a borrowed object (or a
// number, for namespace lines). Sorted lists keep the keys in the Polish
// collation without regard to case; a new key goes after equal keys.
class TXSDStringList {
public:
    struct Entry {
        std::string Key;
        TMainObj* Object = nullptr;
        int Number = 0;  // object slot used as a number (namespace lines)
    };

    explicit TXSDStringList(TOrvikXSDXML* AXSDXML = nullptr, bool Sorted = false,
                            TDuplicates Duplicates = TDuplicates::dupAccept)
        : FXSDXML(AXSDXML), FSorted(Sorted), FDuplicates(Duplicates) {}
    virtual ~TXSDStringList() = default;
    TXSDStringList(const TXSDStringList&) = default;
    TXSDStringList& operator=(const TXSDStringList&) = default;

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }
    const std::string& Strings(int index) const { return FEntries.at(index).Key; }
    TMainObj* Objects(int index) const { return FEntries.at(index).Object; }
    const Entry& At(int index) const { return FEntries.at(index); }
    Entry& At(int index) { return FEntries.at(index); }
    const std::vector<Entry>& Entries() const { return FEntries; }

    // Returns the position of the new line, or of the equal line it was not added beside
    // (dupIgnore); dupError throws.
    int AddObject(std::string_view Key, TMainObj* Object, int Number = 0);
    int Add(std::string_view Key) { return AddObject(Key, nullptr); }
    // Inserts at a position, ignoring the sort order.
    void InsertObject(int index, std::string_view Key, TMainObj* Object);
    // First line equal to Key without regard to case; -1 when none.
    int IndexOf(std::string_view Key) const;
    // First line whose name (text before "=") equals Name without regard to case.
    int IndexOfName(std::string_view Name) const;
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(std::string_view Name) const;
    void Delete(int index);
    void Clear() { FEntries.clear(); }
    // Lines joined by CR LF, each followed by one.
    std::string Text() const;

    // One item per entry under AParentNode, tagged by the entry's object; stops at the
    // first object that fails.
    virtual bool SaveObjectToXml(xmlNode* AParentNode);
    // The lines as the element's text.
    virtual bool SaveTekstToXml(xmlNode* AParentNode);

    TOrvikXSDXML* FXSDXML;

protected:
    bool FSorted;
    TDuplicates FDuplicates;
    std::vector<Entry> FEntries;
};

// The component's class list: named declarations by key, with the node's declared
// type as second key.
class TListOfXSDClass : public TXSDStringList {
public:
    explicit TListOfXSDClass(TOrvikXSDXML* AXSDXML)
        : TXSDStringList(AXSDXML, true, TDuplicates::dupAccept) {}
    using TXSDStringList::IndexOf;
    int IndexOf(std::string_view S, std::string_view AType) const;
    TXSDClass* Classes(int index) const;
};

// 'name=value' namespace lines of the schema roots; Number 1 once the line has
// become an attribute of the document element.
class TAtrybutySchemyList : public TXSDStringList {
public:
    explicit TAtrybutySchemyList(TOrvikXSDXML* AXSDXML) : TXSDStringList(AXSDXML) {}
    void ClearDuplicates();
    std::string GetnsList() const;
    bool SaveObjectToXml(xmlNode* AParentNode) override;
};

class TXSDAttributeList : public TXSDStringList {
public:
    explicit TXSDAttributeList(TOrvikXSDXML* AXSDXML = nullptr)
        : TXSDStringList(AXSDXML, true, TDuplicates::dupIgnore) {}
    bool SaveObjectToXml(xmlNode* AParentNode) override;
};

class TXSDUniqueListInternal : public TXSDStringList {
public:
    explicit TXSDUniqueListInternal(TOrvikXSDXML* AXSDXML) : TXSDStringList(AXSDXML) {}
    TXSDUnique* Uniques(int index) const;
};

// The process-wide list of unique constraints, by name; owns its objects.
class TXSDUniqueList {
public:
    explicit TXSDUniqueList(bool IsProject = false);
    ~TXSDUniqueList();
    TXSDUniqueList(const TXSDUniqueList&) = delete;
    TXSDUniqueList& operator=(const TXSDUniqueList&) = delete;

    int Count() const { return static_cast<int>(FEntries.size()); }
    const std::string& Strings(int index) const { return FEntries.at(index).Key; }
    TXSDUnique* Objects(int index) const { return FEntries.at(index).Object.get(); }
    int IndexOf(std::string_view Key) const;
    void AddObject(std::string_view Key, std::unique_ptr<TXSDUnique> Object);
    // Frees every entry whose object belongs to AObjectOwner (every entry for null).
    void ClearObjects(const TOrvikXSDXML* AObjectOwner);
    // Writes the entries of AOrvikXSDXML; the number written, -1 without a node.
    int SaveObjectToXml(const TOrvikXSDXML* AOrvikXSDXML, xmlNode* AParentNode, bool AIsProject);

    bool FIsProject;

private:
    struct Entry {
        std::string Key;
        std::unique_ptr<TXSDUnique> Object;
    };
    std::vector<Entry> FEntries;
};

}  // namespace qo::formmodel
