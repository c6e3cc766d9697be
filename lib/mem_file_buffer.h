#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::lib {

// One named in-memory file with a use count. `Stream` holds the file's bytes, or nothing for a
// name registered without content.
struct TRMemFileBuffer {
    int use = 0;
    std::string FileName;
    std::optional<std::string> Stream;
};

// Named in-memory files, ordered by name without regard to case (Polish collation). Adding a
// known name only counts one use more; the file goes when every use has been deleted.
class TMemFileBuffer {
public:
    TMemFileBuffer() = default;
    TMemFileBuffer(const TMemFileBuffer&) = delete;
    TMemFileBuffer& operator=(const TMemFileBuffer&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(records_.size()); }
    // -1 for an empty name. A new name keeps a copy of `stream` (the bytes from the stream's
    // current position to its end), or no content when none is given. Returns the record's index.
    int Add(std::string_view name, const std::optional<std::string_view>& stream);
    // One use less (never below 0); at 0 the record is freed.
    void DeleteFile(std::string_view name);
    // The file's bytes, or nullptr for an unknown name or one without content.
    const std::string* FileByName(std::string_view name) const;
    const TRMemFileBuffer& GetRec(int index) const;
    // Replaces the use count and content; the record keeps its name and place.
    void SetRec(int index, TRMemFileBuffer record);
    int IndexOf(std::string_view name) const;

private:
    // Index of the name, or where it belongs; `found` tells which.
    int Locate(std::string_view name, bool& found) const;

    std::vector<std::unique_ptr<TRMemFileBuffer>> records_;
};

// The process-wide store of in-memory files, made on first use, freed at unload.
TMemFileBuffer& GlobalMemFileBuffer();
void StoreMemFile(std::string_view name, const std::optional<std::string_view>& stream);
void DeleteMemFile(std::string_view name);
// The file's bytes, read from the start, or nullptr.
const std::string* GetMemFile(std::string_view name);

}  // namespace qo::lib
