#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qo::platform {

// Raised for an index out of range, a refused duplicate and a change a sorted list does not allow.
class StringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Add does with a string a sorted list already holds.
enum class Duplicates { Ignore, Accept, Error };

// An ordered list of UTF-8 strings with the rules of Delphi's TStringList: text and delimited
// forms, Name=Value lines, optional sorting with binary search, case-sensitive or not (Polish
// collation of text_case.h), and one borrowed object pointer per line (never owned or freed).
class StringList {
public:
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    // <0, 0 or >0; used by CustomSort.
    using Compare = std::function<int(const StringList&, int, int)>;

    StringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    const std::string& operator[](int index) const { return Get(index); }
    const std::string& Get(int index) const;
    void Put(int index, std::string_view text);
    void* Object(int index) const;
    void PutObject(int index, void* object);
    // The object slot read and written as an integer, for lists that tag lines with numbers.
    std::intptr_t ObjectInt(int index) const;
    void PutObjectInt(int index, std::intptr_t value);

    // Add returns the index of the new line; a sorted list ignoring duplicates returns the index
    // of the line it already has.
    int Add(std::string_view text);
    int AddObject(std::string_view text, void* object);
    void AddStrings(const StringList& other);
    void Insert(int index, std::string_view text);
    void InsertObject(int index, std::string_view text, void* object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);

    int IndexOf(std::string_view text) const;
    int IndexOfObject(const void* object) const;
    // Binary search of a sorted list: true when found; `index` is the match, or where it would go.
    bool Find(std::string_view text, int& index) const;

    void Sort();
    void CustomSort(const Compare& compare);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);
    Duplicates DuplicatesMode() const { return duplicates_; }
    void SetDuplicates(Duplicates duplicates) { duplicates_ = duplicates; }
    // The comparison the list uses (AnsiCompareStr or AnsiCompareText).
    int CompareStrings(std::string_view a, std::string_view b) const;

    // Every line followed by LineBreak ("\r\n" unless changed). Setting splits at CR LF, LF or CR,
    // or only at LineBreak when it was changed.
    std::string Text() const;
    void SetText(std::string_view text);
    const std::string& LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::string_view lineBreak) { lineBreak_ = std::string(lineBreak); }

    // Lines joined by Delimiter; a line holding QuoteChar, Delimiter or (unless StrictDelimiter)
    // a blank or control character is quoted with QuoteChar, inner quotes doubled. Reading splits
    // at Delimiter and, unless StrictDelimiter, at blanks; text after a closing quote starts a new
    // line. CommaText is the same with ',' and '"' and StrictDelimiter off.
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char quoteChar) { quoteChar_ = quoteChar; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool strict) { strictDelimiter_ = strict; }

    // Name=Value lines. Names(i) is empty for a line without the separator; Values of a missing
    // name is empty; setting an empty value deletes the line. In a sorted list a changed line
    // moves to its place.
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char separator) { nameValueSeparator_ = separator; }
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);
    int IndexOfName(std::string_view name) const;

    const std::vector<Item>& Items() const { return items_; }
    std::vector<std::string> Strings() const;

private:
    void CheckIndex(int index) const;
    void CheckUnsorted() const;
    void InsertItem(int index, std::string_view text, void* object);
    void ReplaceLine(int index, const std::string& line);
    std::string JoinDelimited(char delimiter, char quote, bool strict) const;
    void SplitDelimited(std::string_view text, char delimiter, char quote, bool strict);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    Duplicates duplicates_ = Duplicates::Ignore;
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
    char nameValueSeparator_ = '=';
    std::string lineBreak_ = "\r\n";
};

}  // namespace qo::platform
