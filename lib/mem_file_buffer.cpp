#include "lib/mem_file_buffer.h"

#include "lib/sorted_names.h"

namespace qo::lib {

int TMemFileBuffer::Locate(std::string_view name, bool& found) const {
    return LocateName(
        Count(), [this](int i) -> const std::string& { return records_[i]->FileName; }, name,
        found);
}

void TMemFileBuffer::Clear() { records_.clear(); }

int TMemFileBuffer::Add(std::string_view name, const std::optional<std::string_view>& stream) {
    if (name.empty()) return -1;
    bool found;
    const int index = Locate(name, found);
    if (found) {
        ++records_[index]->use;
        return index;
    }
    auto record = std::make_unique<TRMemFileBuffer>();
    record->use = 1;
    record->FileName = std::string(name);
    if (stream) record->Stream = std::string(*stream);
    records_.insert(records_.begin() + index, std::move(record));
    return index;
}

void TMemFileBuffer::DeleteFile(std::string_view name) {
    bool found;
    const int index = Locate(name, found);
    if (!found) return;
    TRMemFileBuffer& record = *records_[index];
    if (record.use > 0) --record.use;
    if (record.use == 0) records_.erase(records_.begin() + index);
}

const std::string* TMemFileBuffer::FileByName(std::string_view name) const {
    bool found;
    const int index = Locate(name, found);
    if (!found || !records_[index]->Stream) return nullptr;
    return &*records_[index]->Stream;
}

int TMemFileBuffer::IndexOf(std::string_view name) const {
    bool found;
    const int index = Locate(name, found);
    return found ? index : -1;
}

const TRMemFileBuffer& TMemFileBuffer::GetRec(int index) const {
    CheckListIndex(index, Count());
    return *records_[index];
}

void TMemFileBuffer::SetRec(int index, TRMemFileBuffer record) {
    CheckListIndex(index, Count());
    record.FileName = records_[index]->FileName;  // the record stays filed under its name
    *records_[index] = std::move(record);
}

TMemFileBuffer& GlobalMemFileBuffer() {
    static TMemFileBuffer store;
    return store;
}

void StoreMemFile(std::string_view name, const std::optional<std::string_view>& stream) {
    GlobalMemFileBuffer().Add(name, stream);
}

void DeleteMemFile(std::string_view name) { GlobalMemFileBuffer().DeleteFile(name); }

const std::string* GetMemFile(std::string_view name) {
    return GlobalMemFileBuffer().FileByName(name);
}

}  // namespace qo::lib
