#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/resource_table.h"

namespace qo::lib {

// How a file name becomes a resource name; each reader of resources keeps its own rule.
enum class TResourceNaming {
    FirstDot,         // only the first "." written "_": xsdFiles.hta -> xsdFiles_hta
    EveryDot,         // every "." written "_" (form definitions and schemas)
    EveryDotAndDash,  // every "-" and "." written "_" (preview stylesheets and schemas)
};

std::string ResourceName(std::string_view fileName,
                         TResourceNaming naming = TResourceNaming::FirstDot);

// The module's resource names, each followed by CR LF; nullptr is this module.
std::string GetRCDataNames(platform::ModuleHandle Module = nullptr);

// Whether the module holds the resource named after the file name.
bool RCDataExists(std::string_view Name, platform::ModuleHandle Module = nullptr,
                  TResourceNaming naming = TResourceNaming::FirstDot);

// Writes the resource as stored to `Stream`; false when missing or empty.
bool LoadRCDataToStream(std::string_view Name, std::ostream& Stream,
                        platform::ModuleHandle Module = nullptr,
                        TResourceNaming naming = TResourceNaming::FirstDot);

// Writes the resource to `Stream`, unpacking data stored as "ziP" 01 and a zlib stream. A
// missing resource raises platform::EAbort; an empty one gives false; a damaged packed one
// raises std::runtime_error.
bool LoadResourceToStream(std::string_view Name, std::ostream& Stream,
                          platform::ModuleHandle Module = nullptr,
                          TResourceNaming naming = TResourceNaming::FirstDot);

}  // namespace qo::lib
