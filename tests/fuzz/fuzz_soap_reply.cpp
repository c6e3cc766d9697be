// Any reply bytes through the reply reader and a client that gets them back from its post:
// huge, binary, truncated, with status tags nested or repeated; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EDeklaracje/send_data_edeklaracje.h"
#include "EDeklaracje/soap_reply.h"

using namespace qo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    for (bool ubd : {false, true}) {
        const edeklaracje::TSOAPReply read = edeklaracje::ReadSOAPReply(reply, ubd);
        if (read.RefId && read.RefId->size() > reply.size()) std::abort();
    }
    edeklaracje::ResolveXMLReferences(reply);

    edeklaracje::TSendDataEDeklaracje client;
    client.SetSignatureType(size % 2 ? edeklaracje::stPIT_EDEK : edeklaracje::stPIT_UBD);
    client.Post = [&](const std::string&, const std::string&,
                      const std::vector<lib::THTTPHeader>&) {
        return lib::THTTPPostResult{size % 3 ? 200 : 500, reply, ""};
    };
    const bool ok = client.RefreshStatusAndUPO();
    const edeklaracje::IErrorPtr error = client.LastError();
    if (ok == static_cast<bool>(error)) std::abort();
    return 0;
}
