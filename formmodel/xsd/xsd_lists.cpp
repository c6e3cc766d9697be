/*
 * Implements the keyed lists that hold the form model's objects and namespace lines. Sorted lists
 * are searched by bisection and unsorted ones by a scan, and both compare keys with
 * AnsiCompareText, so order and equality rest on the same rule. TXSDStringList and its subclasses
 * only borrow the objects they point to, while TXSDUniqueList owns its constraints and destroys
 * them when their entries are erased. Positions returned by a lookup or an insertion hold until
 * the next insertion or deletion in front of them.
 */
#include "formmodel/xsd/xsd_lists.h"

#include <algorithm>
#include <stdexcept>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_nodes.h"
#include "lib/text_utils.h"
#include "platform/text_case.h"

namespace qo::formmodel {

using platform::AnsiCompareText;

namespace {

// First position whose key is not below Key in the list's collation.
std::size_t LowerBound(const std::vector<TXSDStringList::Entry>& entries, std::string_view Key) {
    // Bisection gives a meaningful result only if the entries are already ordered by this
    // comparison. With keys a, b, b, c, the key b gives 1 and the key d gives 4, the size, so
    // callers check the bound before reading.
    auto it = std::lower_bound(entries.begin(), entries.end(), Key,
                               [](const TXSDStringList::Entry& e, std::string_view k) {
                                   return AnsiCompareText(e.Key, k) < 0;
                               });
    return static_cast<std::size_t>(it - entries.begin());
}

}  // namespace

int TXSDStringList::AddObject(std::string_view Key, TMainObj* Object, int Number) {
    std::size_t pos = FEntries.size();
    if (FSorted) {
        pos = LowerBound(FEntries, Key);
        const bool equal = pos < FEntries.size() && AnsiCompareText(FEntries[pos].Key, Key) == 0;
        // With dupIgnore the new Object and Number are dropped, and the existing line keeps its
        // own.
        if (equal && FDuplicates == TDuplicates::dupIgnore) return static_cast<int>(pos);
        if (equal && FDuplicates == TDuplicates::dupError) {
            throw std::runtime_error("String list does not allow duplicates");
        }
        // Equal keys keep the order they came in, so a list written and read back
        // keeps its order.
        while (pos < FEntries.size() && AnsiCompareText(FEntries[pos].Key, Key) == 0) ++pos;
    }
    FEntries.insert(FEntries.begin() + static_cast<std::ptrdiff_t>(pos),
                    Entry{std::string(Key), Object, Number});
    return static_cast<int>(pos);
}

// The index must lie from 0 to Count(), as nothing checks it here. In a sorted list the position
// must also suit the key, or later bisections miss entries.
void TXSDStringList::InsertObject(int index, std::string_view Key, TMainObj* Object) {
    FEntries.insert(FEntries.begin() + index, Entry{std::string(Key), Object, 0});
}

int TXSDStringList::IndexOf(std::string_view Key) const {
    if (FSorted) {
        const std::size_t pos = LowerBound(FEntries, Key);
        return pos < FEntries.size() && AnsiCompareText(FEntries[pos].Key, Key) == 0
                   ? static_cast<int>(pos)
                   : -1;
    }
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (AnsiCompareText(FEntries[i].Key, Key) == 0) return static_cast<int>(i);
    return -1;
}

int TXSDStringList::IndexOfName(std::string_view Name) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const std::string_view line = FEntries[i].Key;
        // A line without "=" is passed over, so a bare "abc" is not found under the name abc.
        if (line.find('=') != std::string_view::npos &&
            AnsiCompareText(lib::NameOf(line), Name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TXSDStringList::Names(int index) const { return lib::NameOf(Strings(index)); }

std::string TXSDStringList::ValueFromIndex(int index) const {
    const std::string& line = Strings(index);
    const auto eq = line.find('=');
    // The cut is at the first "=", so "a=b=c" gives "b=c".
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// A missing name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
std::string TXSDStringList::Values(std::string_view Name) const {
    const int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TXSDStringList::Delete(int index) {
    FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string TXSDStringList::Text() const {
    std::string text;
    for (const auto& e : FEntries) {
        text += e.Key;
        text += "\r\n";
    }
    return text;
}

int TListOfXSDClass::IndexOf(std::string_view S, std::string_view AType) const {
    if (AType.empty()) return TXSDStringList::IndexOf(S);
    // Equal keys lie side by side in the sorted list, so the walk starts at the first of them and
    // ends at the first different key.
    for (std::size_t i = LowerBound(FEntries, S);
         i < FEntries.size() && AnsiCompareText(FEntries[i].Key, S) == 0; ++i) {
        // The cast is unchecked: objects put in this list must be TXSDClass nodes or null.
        const auto* node = static_cast<const TXSDClass*>(FEntries[i].Object);
        if (node && platform::AnsiSameText(node->FXSDType, AType)) return static_cast<int>(i);
    }
    return -1;
}

TXSDClass* TListOfXSDClass::Classes(int index) const {
    return static_cast<TXSDClass*>(Objects(index));
}

void TAtrybutySchemyList::ClearDuplicates() {
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        // Going backwards keeps the positions still to be visited valid after an erase. The first
        // of equal lines stays: A, b, a becomes A, b.
        for (std::size_t j = FEntries.size() - 1; j > i; --j) {
            if (AnsiCompareText(FEntries[j].Key, FEntries[i].Key) == 0)
                FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
}

std::string TAtrybutySchemyList::GetnsList() const {
    std::string out;
    for (const auto& e : FEntries) {
        if (e.Key.find("xmlns:") == std::string::npos) continue;
        std::string line;
        for (std::size_t i = 0; i < e.Key.size();) {
            // Each prefix and quote is dropped, so xmlns:a="u" becomes a=u; the results are joined
            // by spaces.
            if (e.Key.compare(i, 6, "xmlns:") == 0) {
                i += 6;
            } else if (e.Key[i] == '"') {
                ++i;
            } else {
                line += e.Key[i++];
            }
        }
        out += line;
        out += ' ';
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

TXSDUnique* TXSDUniqueListInternal::Uniques(int index) const {
    return static_cast<TXSDUnique*>(Objects(index));
}

TXSDUniqueList::TXSDUniqueList(bool IsProject) : FIsProject(IsProject) {}

// Defined here, where TXSDUnique is a complete type, because unique_ptr needs that to delete it.
TXSDUniqueList::~TXSDUniqueList() = default;

int TXSDUniqueList::IndexOf(std::string_view Key) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (AnsiCompareText(FEntries[i].Key, Key) == 0) return static_cast<int>(i);
    return -1;
}

void TXSDUniqueList::AddObject(std::string_view Key, std::unique_ptr<TXSDUnique> Object) {
    FEntries.push_back(Entry{std::string(Key), std::move(Object)});
}

void TXSDUniqueList::ClearObjects(const TOrvikXSDXML* AObjectOwner) {
    // Backwards again because of the erase. An entry with a null object goes only when
    // AObjectOwner is null.
    for (std::size_t i = FEntries.size(); i-- > 0;) {
        const TXSDUnique* u = FEntries[i].Object.get();
        if (AObjectOwner == nullptr || (u && u->FXSDXML == AObjectOwner))
            FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace qo::formmodel
