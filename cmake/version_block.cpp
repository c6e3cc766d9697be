// A version block in the VS_VERSIONINFO layout, laid out at compile time into its own ELF
// section. Added to a target by qo_add_version_block, which defines the QO_VERSION_* macros.
#include "platform/version_block_layout.h"

namespace {

using namespace qo::platform;

constexpr VersionString kStrings[] = {QO_VERSION_STRINGS};

constexpr VersionBlockContent kContent{QO_VERSION_FILE_MS,
                                       QO_VERSION_FILE_LS,
                                       QO_VERSION_PRODUCT_MS,
                                       QO_VERSION_PRODUCT_LS,
                                       QO_VERSION_LANGUAGE,
                                       QO_VERSION_CODEPAGE,
                                       kStrings,
                                       sizeof kStrings / sizeof kStrings[0]};

[[gnu::used, gnu::section(".orvik_version"), gnu::aligned(4)]] constexpr auto kVersionBlock =
    MakeVersionBlock<VersionBlockSize(kContent)>(kContent);

}  // namespace
