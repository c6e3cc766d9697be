#include "lib/version_info.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/module_paths.h"

namespace qo::lib {

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::string FourParts(const TLongVersion& v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v.MS >> 16, v.MS & 0xFFFF, v.LS >> 16,
                  v.LS & 0xFFFF);
    return buf;
}

}  // namespace

TVersionInfo::TVersionInfo(const std::string& fileName) : FFileName(fileName) { Read(); }

void TVersionInfo::SetFileName(const std::string& name) {
    FFileName = name;
    Read();
}

void TVersionInfo::Read() {
    FBuffer.clear();
    FFixed.reset();
    FSize = 0;
    FValid = false;
    auto block = platform::ReadElfSectionFile(FFileName, platform::kVersionSectionName);
    if (!block || block->empty()) return;
    auto fixed = platform::QueryVersionValue(*block, "\\");
    if (!fixed) return;
    FBuffer = std::move(*block);
    FSize = static_cast<std::uint32_t>(FBuffer.size());
    FValid = true;
    if (fixed->data.size() >= 52 && U32(fixed->data, 0) == 0xFEEF04BD) {
        platform::FixedFileInfo f;
        std::uint32_t* fields[] = {&f.dwSignature,     &f.dwStrucVersion,     &f.dwFileVersionMS,
                                   &f.dwFileVersionLS, &f.dwProductVersionMS, &f.dwProductVersionLS,
                                   &f.dwFileFlagsMask, &f.dwFileFlags,        &f.dwFileOS,
                                   &f.dwFileType,      &f.dwFileSubtype,      &f.dwFileDateMS,
                                   &f.dwFileDateLS};
        for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = U32(fixed->data, i * 4);
        FFixed = f;
    }
}

std::optional<TVersionTranslation> TVersionInfo::GetTranslation() const {
    if (!FValid) return std::nullopt;
    auto value = platform::QueryVersionValue(FBuffer, "\\VarFileInfo\\Translation");
    if (!value || value->data.size() < 4) return std::nullopt;
    return TVersionTranslation{static_cast<std::uint16_t>(value->data[0] | (value->data[1] << 8)),
                               static_cast<std::uint16_t>(value->data[2] | (value->data[3] << 8))};
}

const platform::FixedFileInfo* TVersionInfo::GetFixedFileInfo() const {
    return FValid && FFixed ? &*FFixed : nullptr;
}

TLongVersion TVersionInfo::GetFileLongVersion() const {
    const auto* f = GetFixedFileInfo();
    return f ? TLongVersion{f->dwFileVersionMS, f->dwFileVersionLS} : TLongVersion{};
}

TLongVersion TVersionInfo::GetProductLongVersion() const {
    const auto* f = GetFixedFileInfo();
    return f ? TLongVersion{f->dwProductVersionMS, f->dwProductVersionLS} : TLongVersion{};
}

std::string TVersionInfo::GetTranslationString() const {
    const auto t = GetTranslation();
    if (!t) return "";
    char buf[12];
    std::snprintf(buf, sizeof buf, "%04X%04X", t->Language, t->CharSet);
    return buf;
}

std::string TVersionInfo::StringValue(const std::string& name) const {
    if (!FValid) return "";
    auto value = platform::QueryVersionValue(
        FBuffer, "\\StringFileInfo\\" + GetTranslationString() + "\\" + name);
    if (!value) return "";
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
        if (c == 0) break;
        wide += c;
    }
    return platform::Utf16ToUtf8(wide);
}

std::string TVersionInfo::GetFileVersion() const {
    std::string v = StringValue("FileVersion");
    return v.empty() ? FourParts(GetFileLongVersion()) : v;
}

std::string TVersionInfo::GetProductVersion() const {
    std::string v = StringValue("ProductVersion");
    return v.empty() ? FourParts(GetProductLongVersion()) : v;
}

std::uint32_t TVersionInfo::GetVersionNum() const { return GetFileLongVersion().MS; }

TVersionLanguage TVersionInfo::GetVersionLanguage() const {
    const auto t = GetTranslation();
    if (!t) return vlUnknown;
    const std::uint16_t id = t->Language;
    if (id >= 0x401 && id <= 0x421) return static_cast<TVersionLanguage>(id - 0x401);
    switch (id) {
        case 0x804:
            return vlSimplifiedChinese;
        case 0x807:
            return vlSwissGerman;
        case 0x809:
            return vlUKEnglish;
        case 0x80A:
            return vlMexicanSpanish;
        case 0x80C:
            return vlBelgianFrench;
        case 0x810:
            return vlSwissItalian;
        case 0x813:
            return vlBelgianDutch;
        case 0x814:
            return vlNorwegianNynorsk;
        case 0x816:
            return vlPortuguese;
        case 0x81A:
            return vlSerboCroatian;
        case 0xC0C:
            return vlCanadianFrench;
        case 0x100C:
            return vlSwissFrench;
        default:
            return vlUnknown;
    }
}

TVersionCharSet TVersionInfo::GetVersionCharSet() const {
    const auto t = GetTranslation();
    if (!t) return vcsUnknown;
    switch (t->CharSet) {
        case 0:
            return vcsASCII;
        case 932:
            return vcsJapan;
        case 949:
            return vcsKorea;
        case 950:
            return vcsTaiwan;
        case 1200:
            return vcsUnicode;
        case 1250:
            return vcsEasternEuropean;
        case 1251:
            return vcsCyrillic;
        case 1252:
            return vcsMultilingual;
        case 1253:
            return vcsGreek;
        case 1254:
            return vcsTurkish;
        case 1255:
            return vcsHebrew;
        case 1256:
            return vcsArabic;
        default:
            return vcsUnknown;
    }
}

platform::TDateTime TVersionInfo::GetVerFileDate() const {
    struct stat st {};
    if (FFileName.empty() || ::stat(FFileName.c_str(), &st) != 0) return 0;
    std::tm local{};
    const std::time_t t = st.st_mtime;
    localtime_r(&t, &local);
    return platform::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec, 0);
}

std::shared_ptr<IVersionInfo> GetVersionInfo(const std::string& fileName) {
    return std::make_shared<TVersionInfo>(fileName.empty() ? platform::LibraryModulePath().string()
                                                           : fileName);
}

}  // namespace qo::lib
