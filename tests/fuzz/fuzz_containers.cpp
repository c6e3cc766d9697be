// Feeds arbitrary bytes to the Z4Y container reader and the HTA archive reader.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "lib/hta_file.h"
#include "lib/z4y_file.h"

namespace {

void ReadZ4Y(const std::string& bytes) {
    try {
        std::istringstream in(bytes);
        qo::lib::TZ4YFile z4y(&in, false);
        z4y.MaxInflatedSize = 1 << 24;
        for (int i = 0; !z4y.Eof(); ++i) {
            std::string text, id;
            if (i % 2 == 0) {
                std::ostringstream out;
                z4y.LoadBlock(out, id);
            } else {
                z4y.LoadBlockText(text, id);
            }
        }
    } catch (const std::exception&) {
    }
}

void ReadHTA(const std::string& bytes) {
    qo::lib::tHTAFile hta;
    try {
        std::istringstream in(bytes);
        hta.LoadFromStream(&in);
    } catch (const std::exception&) {
        return;
    }
    for (int i = 0; i < hta.HTAList->Count(); ++i) {
        try {
            std::ostringstream out;
            hta.CopyToStream(&out, hta.HTAList->Names(i));
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadZ4Y(bytes);
    ReadHTA(bytes);
    return 0;
}
