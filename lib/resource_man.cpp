#include "lib/resource_man.h"

#include <zlib.h>

#include <stdexcept>

#include "platform/abort.h"

namespace qo::lib {
namespace {

constexpr std::string_view kPacked = "ziP\x01";
constexpr std::size_t kPiece = 65536;
// Unpacked resources are built-in files; anything larger is damaged data.
constexpr std::size_t kMaxUnpacked = std::size_t{256} << 20;

void Write(std::ostream& stream, std::string_view data) {
    stream.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void Unpack(std::string_view packed, std::ostream& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("zlib: inflateInit failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    char piece[kPiece];
    std::size_t total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof piece - z.avail_out;
        total += produced;
        if ((rc != Z_OK && rc != Z_STREAM_END) || total > kMaxUnpacked) {
            inflateEnd(&z);
            throw std::runtime_error("zlib: damaged packed resource");
        }
        Write(stream, std::string_view(piece, produced));
    }
    inflateEnd(&z);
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
