#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/fast_string_list.h"
#include "platform/custom_ini_file.h"
#include "platform/format_settings.h"
#include "platform/unique_fd.h"

namespace qo::lib {

// The library's INI file: the whole file in memory, shared by every instance in the process
// that names the same file; each instance's changes wait in a pending layer of its own until
// UpdateFile merges them into what the file holds then. Between processes the file is guarded
// with flock: shared while it is read, exclusive while it is written or locked. An empty file
// name gives an instance that lives in memory only, with content of its own.
class TFastMemIniFile : public platform::TCustomIniFile {
public:
    explicit TFastMemIniFile(const std::string& fileName);
    ~TFastMemIniFile() override;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    double ReadDate(const std::string& section, const std::string& name, double def) override;
    double ReadDateTime(const std::string& section, const std::string& name, double def) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) override;
    double ReadTime(const std::string& section, const std::string& name, double def) override;
    void WriteDate(const std::string& section, const std::string& name, double value) override;
    void WriteDateTime(const std::string& section, const std::string& name, double value) override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;
    void WriteTime(const std::string& section, const std::string& name, double value) override;
    void ReadSection(const std::string& section, platform::IniStrings& strings) override;
    void ReadSections(platform::IniStrings& strings) override;
    void ReadSectionValues(const std::string& section, platform::IniStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Raises "Nie można zapisac pliku ..." when the file stays locked elsewhere.
    void UpdateFile() override;
    using TCustomIniFile::ReadSections;

    void SetStrings(const platform::IniStrings& strings);
    void GetStrings(platform::IniStrings& strings) const;
    void SetStringsNew(const platform::IniStrings& strings);
    void GetStringsNew(platform::IniStrings& strings) const;
    void LoadValuesNew(const std::string& fileName);
    bool UpdateFileNew(const std::string& fileName);
    void WriteSectionValues(const std::string& section, const platform::IniStrings& strings);
    void UpdateSections();
    void Clear();
    void ClearNew();
    bool Lock();
    bool Unlock();
    bool Locked() const { return LockCount > 0; }
    bool Modified() const { return FSectionsNew.Count() > 0; }
    void Rename(const std::string& fileName) { FNewFileName = fileName; }
    void RenameSection(const std::string& oldName, const std::string& newName);

    // How long opening waits for another holder of the file (5 s); for tests.
    static void SetOpenTimeoutMs(std::int64_t ms);

    std::int32_t errNum = 0;
    std::string errTx;

private:
    const std::string& FileInUse() const;
    bool OpenForRead();
    bool OpenForWrite();
    bool ReleaseStream();
    bool ReloadFile(bool record);
    void RecordFile(int fd);
    bool FileChanged() const;
    const TFastStringList* Effective(const std::string& section) const;
    TFastStringList& PendingFor(const std::string& section);
    bool WriteText(const std::string& bytes);

    std::int64_t FFileDate = 0;  // modification time, nanoseconds since 1970
    std::int32_t FFileSize = 0;
    // The file as recorded, held open so that its inode number cannot be reused by the file
    // another writer puts in its place; none when no file was recorded.
    platform::UniqueFd FFileSeen;
    // The file existed but could not be read: a save must read it before it writes.
    bool FFileUnread = false;
    platform::UniqueFd FFileStream;
    bool FStreamWritable = false;
    bool FStreamExclusive = false;
    bool FMemoryStream = false;
    std::int32_t UseCountFileStream = 0;
    std::int32_t LockCount = 0;
    std::string FNewFileName;
    TFastStringList* FSections = nullptr;  // shared, or FOwnSections for memory only
    std::unique_ptr<TFastStringList> FOwnSections;
    TFastStringList FSectionsNew;
    platform::FormatSettings FFormatSettings;
};

// INI text as lines: a BOM selects UTF-8 or UTF-16, otherwise Windows-1250.
platform::IniStrings DecodeIniText(const std::string& bytes);

}  // namespace qo::lib
