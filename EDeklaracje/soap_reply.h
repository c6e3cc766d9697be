#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qo::edeklaracje {

// What a reply says. Tags are sought case-insensitively; UBD replies carry them without a
// prefix, legacy ones with "ns:". Texts are UTF-8; UBD status texts have their character
// references resolved.
struct TSOAPReply {
    std::optional<std::int32_t> Status;  // absent without status tags; 0 when not a number
    std::string StatusOpis;
    std::optional<std::string> RefId;
};

TSOAPReply ReadSOAPReply(std::string_view Reply, bool UBD);

// Entity and character references resolved; an unknown or malformed one is kept as written.
std::string ResolveXMLReferences(std::string_view Text);

}  // namespace qo::edeklaracje
