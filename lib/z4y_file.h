#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace qo::lib {

// A failure reading or writing a Z4Y container; Code() is the container's error number.
class EZ4YError : public std::runtime_error {
public:
    EZ4YError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// What AddBlock stores: text (written as UTF-8) or binary data.
enum class TZ4YBlockKind { UTF8 = 0, Bin = 1 };

// The last block header read or written.
struct TInfoBlock {
    std::array<std::uint16_t, 3> Version{};
    bool isCompress = false;
    bool isCrypt = false;
    bool IsBin = false;
    bool IsText = false;
    bool IsUTF8 = false;
    std::string Passwd;
    std::string idBlock;
    std::int64_t blockSize = 0;
    std::uint32_t blockCRC = 0;
};

// A file of named data blocks, each optionally compressed and checked by a CRC-32, closed by an
// end marker that counts them. The whole container is held in memory; a container opened from a
// file is written back when it is closed, unless it is read-only or NoSave is set.
class TZ4YFile {
public:
    // Opens a file; a missing (or empty) file starts an empty container unless read-only.
    TZ4YFile(const std::filesystem::path& fileName, bool readOnly);
    // Works on a copy of the whole stream; with isNew, or without a stream, starts empty.
    TZ4YFile(std::istream* stream, bool isNew);
    TZ4YFile(const TZ4YFile&) = delete;
    TZ4YFile& operator=(const TZ4YFile&) = delete;
    // Closes the container, swallowing a failed write; call Close to see it.
    ~TZ4YFile();

    // Back to the first block.
    void First();
    // True when the position is at the end marker.
    bool Eof() const { return pos_ >= markerPos_; }

    // Parses a block header line into InfoBlock (raises the header errors).
    void GetInfoBlock(std::string_view header);

    // Reads the next block into `target` at its position. Returns false when the data may be
    // damaged (a CRC mismatch or a text block re-cut at the next header): Err() is then 30.
    bool LoadBlock(std::ostream& target, std::string& idBlock);
    // The next block as text: UTF-8 when it starts with EF BB BF (the mark is dropped), else
    // Windows-1250, which is converted to UTF-8.
    bool LoadBlockText(std::string& text, std::string& idBlock);
    // The same, split into lines.
    bool LoadBlock(platform::StringList& lines);

    // Appends the whole of `source` (from its start) as a block, before the end marker. An empty
    // id gets a new one. A password asks for scrambled data, which this build refuses.
    void AddBlock(std::istream& source, bool compress, std::string_view id, TZ4YBlockKind kind,
                  std::string_view password = {});
    void AddBlock(std::string_view data, bool compress, std::string_view id, TZ4YBlockKind kind,
                  std::string_view password = {});
    // Stores UTF-8 text as a UTF-8 block that begins with the EF BB BF mark.
    void AddTextBlock(std::string_view utf8Text, bool compress, std::string_view id = {});
    // Stores the lines (CR LF after each) as such a block.
    void AddBlock(const platform::StringList& lines, bool compress, std::string_view id = {});

    // Empties the container and starts it with a new file header and a new file id.
    void Clear();
    // Copies every block of this container into `target` with the same ids, kinds and flags.
    void Update(TZ4YFile& target);

    // Writes a file-backed container back (unless read-only or NoSave); later calls do nothing.
    void Close();

    int Err() const { return FErr; }
    int BlockCount() const { return FBlockCount; }
    const std::string& IdFile() const { return FIdFile; }
    const std::string& FileName() const { return FFileName; }
    bool ReadOnly() const { return FFileReadOnly; }
    const TInfoBlock& InfoBlock() const { return infoBlock_; }
    // The message of an error code, naming this container's file.
    std::string ErrorText(int code) const;
    // The container's bytes as they would be written, end marker included.
    const std::string& Bytes() const { return data_; }

    bool NoSave = false;
    // Upper bound of one block's inflated size; larger output is damaged data (error 30).
    std::int64_t MaxInflatedSize = std::int64_t{256} << 20;

    // The header texts and the library's own version.
    static constexpr std::string_view kFileMagic = "\xFF\xFF\xFFZ4Y_";
    static constexpr std::string_view kBlockMagic = "\xFE\xFE\xFEZ4Y_";
    static constexpr std::string_view kEndMagic = "\xFD\xFD\xFDZ4Y_";
    static constexpr std::size_t kMaxBlockHeader = 78;

private:
    [[noreturn]] void Fail(int code) const;
    void LoadFrom(std::string bytes);
    void CheckEnd();
    void ReadFileHeader();
    bool ReadBlock(std::string& out);
    void WriteEndMarker();
    std::string Name() const;

    std::string FFileName;
    bool fromFile_ = false;
    bool closed_ = false;
    int FErr = 0;
    int FBlockCount = 0;
    std::string FIdFile;
    bool FFileReadOnly = false;
    TInfoBlock infoBlock_;

    std::string data_;           // header, blocks and end marker
    std::size_t pos_ = 0;        // read position
    std::size_t markerPos_ = 0;  // offset of the end marker
};

}  // namespace qo::lib
