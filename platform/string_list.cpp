#include "platform/string_list.h"

#include <algorithm>
#include <numeric>

#include "platform/text_case.h"

namespace qo::platform {

namespace {

bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

std::string QuotedStr(std::string_view text, char quote) {
    std::string out(1, quote);
    for (const char c : text) {
        out.push_back(c);
        if (c == quote) out.push_back(quote);
    }
    out.push_back(quote);
    return out;
}

// Reads a quoted item starting at text[pos] (the opening quote); doubled quotes stand for one.
// Leaves `pos` after the closing quote, or at the end when the quote is never closed (the rest of
// the text is then the item).
std::string ExtractQuoted(std::string_view text, std::size_t& pos, char quote) {
    std::string out;
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != quote) {
            out.push_back(c);
        } else if (pos < text.size() && text[pos] == quote) {
            out.push_back(quote);
            ++pos;
        } else {
            break;
        }
    }
    return out;
}

}  // namespace

void StringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw StringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void StringList::CheckUnsorted() const {
    if (sorted_) throw StringListError("Operation not allowed on sorted list");
}

const std::string& StringList::Get(int index) const {
    CheckIndex(index);
    return items_[index].text;
}

void StringList::Put(int index, std::string_view text) {
    CheckUnsorted();
    CheckIndex(index);
    items_[index].text = std::string(text);
}

void* StringList::Object(int index) const {
    CheckIndex(index);
    return items_[index].object;
}

void StringList::PutObject(int index, void* object) {
    CheckIndex(index);
    items_[index].object = object;
}

std::intptr_t StringList::ObjectInt(int index) const {
    return reinterpret_cast<std::intptr_t>(Object(index));
}

void StringList::PutObjectInt(int index, std::intptr_t value) {
    PutObject(index, reinterpret_cast<void*>(value));
}

int StringList::Add(std::string_view text) { return AddObject(text, nullptr); }

int StringList::AddObject(std::string_view text, void* object) {
    int index = Count();
    if (sorted_ && Find(text, index)) {
        if (duplicates_ == Duplicates::Ignore) return index;
        if (duplicates_ == Duplicates::Error)
            throw StringListError("String list does not allow duplicates");
    }
    InsertItem(index, text, object);
    return index;
}

void StringList::AddStrings(const StringList& other) {
    // Copied first so that adding a list to itself terminates.
    const std::vector<Item> items = other.items_;
    for (const Item& item : items) AddObject(item.text, item.object);
}

void StringList::Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }

void StringList::InsertObject(int index, std::string_view text, void* object) {
    CheckUnsorted();
    if (index < 0 || index > Count())
        throw StringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertItem(index, text, object);
}

void StringList::InsertItem(int index, std::string_view text, void* object) {
    items_.insert(items_.begin() + index, Item{std::string(text), object});
}

void StringList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void StringList::Clear() { items_.clear(); }

void StringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    std::swap(items_[a], items_[b]);
}

void StringList::Move(int from, int to) {
    if (from == to) return;
    CheckIndex(from);
    CheckIndex(to);
    Item item = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
}

int StringList::CompareStrings(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int StringList::IndexOf(std::string_view text) const {
    if (sorted_) {
        int index;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[i].text, text) == 0) return i;
    return -1;
}

int StringList::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == object) return i;
    return -1;
}

bool StringList::Find(std::string_view text, int& index) const {
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(items_[mid].text, text);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates any match will do; with them, the first one.
                if (duplicates_ != Duplicates::Accept) low = mid;
            }
        }
    }
    index = low;
    return found;
}

void StringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

void StringList::CustomSort(const Compare& compare) {
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (const int i : order) sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
}

void StringList::SetSorted(bool sorted) {
    if (sorted && !sorted_) Sort();
    sorted_ = sorted;
}

void StringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    if (sorted_) Sort();
}

std::string StringList::Text() const {
    std::string out;
    for (const Item& item : items_) {
        out += item.text;
        out += lineBreak_;
    }
    return out;
}

void StringList::SetText(std::string_view text) {
    Clear();
    if (lineBreak_ != "\r\n" && !lineBreak_.empty()) {
        // A line break of the caller's choice splits only where it occurs.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(lineBreak_, start);
            if (end == std::string_view::npos) end = text.size();
            Add(text.substr(start, end - start));
            start = end + lineBreak_.size();
        }
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
        Add(text.substr(start, pos - start));
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

std::string StringList::JoinDelimited(char delimiter, char quote, bool strict) const {
    if (Count() == 1 && items_[0].text.empty()) return std::string(2, quote);
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = items_[i].text;
        const bool needsQuotes = std::any_of(text.begin(), text.end(), [&](char c) {
            return c == quote || c == delimiter || (!strict && IsBlank(c));
        });
        if (i > 0) out.push_back(delimiter);
        out += needsQuotes ? QuotedStr(text, quote) : text;
    }
    return out;
}

void StringList::SplitDelimited(std::string_view text, char delimiter, char quote, bool strict) {
    Clear();
    // A NUL ends the text, as it ends the character buffer these rules come from.
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        if (!strict)
            while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == quote) {
            Add(ExtractQuoted(text, pos, quote));
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] != delimiter && (strict || !IsBlank(text[pos])))
                ++pos;
            Add(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == delimiter) {
            if (pos + 1 == text.size()) Add("");
            ++pos;
            skipBlanks();
        }
    }
}

std::string StringList::DelimitedText() const {
    return JoinDelimited(delimiter_, quoteChar_, strictDelimiter_);
}

void StringList::SetDelimitedText(std::string_view text) {
    SplitDelimited(text, delimiter_, quoteChar_, strictDelimiter_);
}

std::string StringList::CommaText() const { return JoinDelimited(',', '"', false); }

void StringList::SetCommaText(std::string_view text) { SplitDelimited(text, ',', '"', false); }

std::string StringList::Names(int index) const {
    const std::string& text = Get(index);
    const std::size_t sep = text.find(nameValueSeparator_);
    return sep == std::string::npos ? std::string() : text.substr(0, sep);
}

int StringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = items_[i].text;
        const std::size_t sep = text.find(nameValueSeparator_);
        if (sep != std::string::npos &&
            CompareStrings(std::string_view(text).substr(0, sep), name) == 0)
            return i;
    }
    return -1;
}

std::string StringList::ValueFromIndex(int index) const {
    if (index < 0) return {};
    const std::string& text = Get(index);
    const std::size_t sep = text.find(nameValueSeparator_);
    return sep == std::string::npos ? std::string() : text.substr(sep + 1);
}

std::string StringList::Values(std::string_view name) const {
    return ValueFromIndex(IndexOfName(name));
}

void StringList::SetValue(std::string_view name, std::string_view value) {
    int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    ReplaceLine(index, std::string(name) + nameValueSeparator_ + std::string(value));
}

void StringList::ReplaceLine(int index, const std::string& line) {
    if (index < 0) {
        Add(line);
    } else if (sorted_) {
        // A sorted list keeps its order: the line moves to where its new text belongs.
        void* object = items_[index].object;
        Delete(index);
        AddObject(line, object);
    } else {
        items_[index].text = line;
    }
}

void StringList::SetValueFromIndex(int index, std::string_view value) {
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const std::string name = index < 0 ? std::string() : Names(index);
    ReplaceLine(index, name + nameValueSeparator_ + std::string(value));
}

std::vector<std::string> StringList::Strings() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const Item& item : items_) out.push_back(item.text);
    return out;
}

}  // namespace qo::platform
