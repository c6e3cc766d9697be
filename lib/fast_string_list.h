#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qo::lib {

// Lines in insertion order with two sorted, case-insensitive indexes (whole line and the name
// before "="), kept current through every change. As the list of a file's sections each line
// owns the section's own list.
class TFastStringList {
public:
    TFastStringList();
    ~TFastStringList();
    TFastStringList(const TFastStringList&) = delete;
    TFastStringList& operator=(const TFastStringList&) = delete;

    int Add(std::string line);
    int AddObject(std::string line, std::unique_ptr<TFastStringList> object);
    // Appends the other list's lines; their objects are copied deeply.
    void AddStrings(const TFastStringList& other);
    void Assign(const TFastStringList& other);
    std::vector<std::string> AsStrings() const;
    void Clear();
    int Count() const { return static_cast<int>(FList.size()); }
    void Delete(int position);
    std::string GetName(int position) const;
    TFastStringList* GetObjects(int position) const;
    void SetObjects(int position, std::unique_ptr<TFastStringList> object);
    // The line's object, handed over; the line keeps none.
    std::unique_ptr<TFastStringList> TakeObject(int position);
    const std::string& GetStrings(int position) const;
    void SetStrings(int position, std::string line);
    // The position of a matching line (ignoring case), the one added or replaced last; -1 none.
    int IndexOf(std::string_view line) const;
    int IndexOfName(std::string_view name) const;

    void Use(bool on) { FUseCount += on ? 1 : -1; }
    bool Used() const { return FUseCount > 0; }

private:
    struct Line {
        std::string text;
        std::unique_ptr<TFastStringList> object;
    };
    using Index = std::multimap<std::string, int>;
    // Whole lines are indexed by the hash of their folded text, checked against the line on
    // lookup: a line of megabytes then costs no second copy.
    using HashIndex = std::multimap<std::size_t, int>;

    void IndexLine(int position);
    void UnindexLine(int position);
    static int Find(const Index& index, std::string_view key);

    int FUseCount = 0;
    std::vector<Line> FList;
    HashIndex FValueList;
    Index FNameList;
};

}  // namespace qo::lib
