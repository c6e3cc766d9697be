#include "lib/resource_man.h"

#include <stdexcept>

#include "lib/zlib_stream.h"
#include "platform/abort.h"

namespace qo::lib {
namespace {

constexpr std::string_view kPacked = "ziP\x01";
// Unpacked resources are built-in files; anything larger is damaged data.
constexpr std::size_t kMaxUnpacked = std::size_t{256} << 20;

void Write(std::ostream& stream, std::string_view data) {
    stream.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void Unpack(std::string_view packed, std::ostream& stream) {
    std::size_t total = 0;
    const InflateOutcome outcome = InflatePieces(packed, [&](std::string_view piece) {
        total += piece.size();
        if (total > kMaxUnpacked) return false;
        Write(stream, piece);
        return true;
    });
    if (outcome == InflateOutcome::NoStream) throw std::runtime_error("zlib: inflateInit failed");
    if (outcome != InflateOutcome::Done) throw std::runtime_error("zlib: damaged packed resource");
}

}  // namespace

std::string ResourceName(std::string_view fileName, TResourceNaming naming) {
    std::string name(fileName);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool dot = name[i] == '.';
        if (dot || (name[i] == '-' && naming == TResourceNaming::EveryDotAndDash)) name[i] = '_';
        if (dot && naming == TResourceNaming::FirstDot) break;
    }
    return name;
}

std::string GetRCDataNames(platform::ModuleHandle Module) {
    std::string text;
    for (const auto& entry : platform::ModuleResources(Module)) {
        text += entry.name;
        text += "\r\n";
    }
    return text;
}

bool RCDataExists(std::string_view Name, platform::ModuleHandle Module, TResourceNaming naming) {
    return platform::FindModuleResource(Module, ResourceName(Name, naming)).has_value();
}

bool LoadRCDataToStream(std::string_view Name, std::ostream& Stream, platform::ModuleHandle Module,
                        TResourceNaming naming) {
    try {
        const auto resource = platform::FindModuleResource(Module, ResourceName(Name, naming));
        if (!resource || resource->data.empty()) return false;
        Write(Stream, resource->data);
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadResourceToStream(std::string_view Name, std::ostream& Stream,
                          platform::ModuleHandle Module, TResourceNaming naming) {
    const auto resource = platform::FindModuleResource(Module, ResourceName(Name, naming));
    if (!resource) throw platform::EAbort();
    if (resource->data.empty()) return false;
    if (resource->data.substr(0, kPacked.size()) == kPacked)
        Unpack(resource->data.substr(kPacked.size()), Stream);
    else
        Write(Stream, resource->data);
    return true;
}

}  // namespace qo::lib
