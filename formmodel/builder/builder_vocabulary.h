#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qo::formmodel {

// Pieces of the builder's script functions that need no builder.
// Size text: GB, MB, KB above 1 GiB, 1 MiB, 1 KiB, else B; two decimals at most.
std::string FormatByteSize(std::int64_t Size);
// An absolute path in its normal form naming an existing file.
bool ScriptFileExists(std::string_view Path);
std::string ScriptExtractFileName(std::string_view Path);
// Extension test against a type ("image/jpeg", ".pdf", "tif"); jpg/jpeg and tif/tiff match.
bool CheckFileExt(std::string_view File, std::string_view Type);
bool IsNumber(std::string_view Text);
// Limit 0 means 5 MiB.
bool AttachmentsSizeAllowed(std::int64_t Size, std::int64_t Limit);

}  // namespace qo::formmodel
