#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/version_block.h"

namespace qo::lib {

struct TLongVersion {
    std::uint32_t MS = 0;
    std::uint32_t LS = 0;
    std::uint64_t All() const { return (static_cast<std::uint64_t>(MS) << 32) | LS; }
};

enum TVersionLanguage {
    vlArabic,
    vlBulgarian,
    vlCatalan,
    vlTraditionalChinese,
    vlCzech,
    vlDanish,
    vlGerman,
    vlGreek,
    vlUSEnglish,
    vlCastilianSpanish,
    vlFinnish,
    vlFrench,
    vlHebrew,
    vlHungarian,
    vlIcelandic,
    vlItalian,
    vlJapanese,
    vlKorean,
    vlDutch,
    vlNorwegianBokmel,
    vlPolish,
    vlBrazilianPortuguese,
    vlRhaetoRomanic,
    vlRomanian,
    vlRussian,
    vlCroatoSerbian,
    vlSlovak,
    vlAlbanian,
    vlSwedish,
    vlThai,
    vlTurkish,
    vlUrdu,
    vlBahasa,
    vlSimplifiedChinese,
    vlSwissGerman,
    vlUKEnglish,
    vlMexicanSpanish,
    vlBelgianFrench,
    vlSwissItalian,
    vlBelgianDutch,
    vlNorwegianNynorsk,
    vlPortuguese,
    vlSerboCroatian,
    vlCanadianFrench,
    vlSwissFrench,
    vlUnknown
};

enum TVersionCharSet {
    vcsASCII,
    vcsJapan,
    vcsKorea,
    vcsTaiwan,
    vcsUnicode,
    vcsEasternEuropean,
    vcsCyrillic,
    vcsMultilingual,
    vcsGreek,
    vcsTurkish,
    vcsHebrew,
    vcsArabic,
    vcsUnknown
};

struct TVersionTranslation {
    std::uint16_t Language = 0;
    std::uint16_t CharSet = 0;
};

class IVersionInfo {
public:
    virtual ~IVersionInfo() = default;
    virtual std::string GetFileName() const = 0;
    virtual void SetFileName(const std::string& name) = 0;
    virtual std::optional<TVersionTranslation> GetTranslation() const = 0;
    virtual const platform::FixedFileInfo* GetFixedFileInfo() const = 0;
    virtual TLongVersion GetFileLongVersion() const = 0;
    virtual TLongVersion GetProductLongVersion() const = 0;
    virtual std::string GetTranslationString() const = 0;
    virtual std::string GetComments() const = 0;
    virtual std::string GetCompanyName() const = 0;
    virtual std::string GetFileDescription() const = 0;
    virtual std::string GetFileVersion() const = 0;
    virtual std::uint32_t GetVersionNum() const = 0;
    virtual std::string GetInternalName() const = 0;
    virtual std::string GetLegalCopyright() const = 0;
    virtual std::string GetLegalTrademarks() const = 0;
    virtual std::string GetOriginalFilename() const = 0;
    virtual std::string GetProductVersion() const = 0;
    virtual std::string GetProductName() const = 0;
    virtual std::string GetSpecialBuild() const = 0;
    virtual std::string GetPrivateBuild() const = 0;
    virtual TVersionLanguage GetVersionLanguage() const = 0;
    virtual TVersionCharSet GetVersionCharSet() const = 0;
    virtual platform::TDateTime GetVerFileDate() const = 0;
    virtual bool GetValid() const = 0;
};

// The version block of a file, read once from its ELF section; never loads the file.
class TVersionInfo : public IVersionInfo {
public:
    explicit TVersionInfo(const std::string& fileName);

    std::string GetFileName() const override { return FFileName; }
    void SetFileName(const std::string& name) override;
    std::optional<TVersionTranslation> GetTranslation() const override;
    const platform::FixedFileInfo* GetFixedFileInfo() const override;
    TLongVersion GetFileLongVersion() const override;
    TLongVersion GetProductLongVersion() const override;
    std::string GetTranslationString() const override;
    std::string GetComments() const override { return StringValue("Comments"); }
    std::string GetCompanyName() const override { return StringValue("CompanyName"); }
    std::string GetFileDescription() const override { return StringValue("FileDescription"); }
    std::string GetFileVersion() const override;
    std::uint32_t GetVersionNum() const override;
    std::string GetInternalName() const override { return StringValue("InternalName"); }
    std::string GetLegalCopyright() const override { return StringValue("LegalCopyright"); }
    std::string GetLegalTrademarks() const override { return StringValue("LegalTrademarks"); }
    std::string GetOriginalFilename() const override { return StringValue("OriginalFilename"); }
    std::string GetProductVersion() const override;
    std::string GetProductName() const override { return StringValue("ProductName"); }
    std::string GetSpecialBuild() const override { return StringValue("SpecialBuild"); }
    std::string GetPrivateBuild() const override { return StringValue("PrivateBuild"); }
    TVersionLanguage GetVersionLanguage() const override;
    TVersionCharSet GetVersionCharSet() const override;
    platform::TDateTime GetVerFileDate() const override;
    bool GetValid() const override { return FValid; }

private:
    void Read();
    std::string StringValue(const std::string& name) const;

    std::string FFileName;
    bool FValid = false;
    std::uint32_t FSize = 0;
    std::vector<std::uint8_t> FBuffer;
    std::optional<platform::FixedFileInfo> FFixed;
};

// Version information of a file; an empty name means the module this code is linked into
// (the library itself, or the program when linked into one).
std::shared_ptr<IVersionInfo> GetVersionInfo(const std::string& fileName = "");

}  // namespace qo::lib
