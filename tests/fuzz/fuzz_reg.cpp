// The .reg reader on arbitrary bytes, replayed into a sink that accepts everything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/reg_file.h"

namespace {

class NullSink : public qo::platform::RegFileSink {
public:
    bool DeleteKey(std::string_view, std::string_view) override { return true; }
    bool CreateKey(std::string_view, std::string_view) override { return true; }
    bool SetValue(std::string_view, std::string_view, std::string_view, std::uint32_t,
                  const std::vector<std::uint8_t>&) override {
        return true;
    }
    bool DeleteValue(std::string_view, std::string_view, std::string_view) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullSink sink;
    qo::platform::ReadRegFile(std::string_view(reinterpret_cast<const char*>(data), size), sink);
    return 0;
}
