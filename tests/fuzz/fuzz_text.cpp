// Outside text through the code-page conversions, the delimited-text reader, the collation and
// the packed-string reader: nothing may crash, and the round trips must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/packed_string.h"
#include "platform/codepage.h"
#include "platform/string_list.h"
#include "platform/text_case.h"

using namespace qo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (platform::Utf8ToUtf16(platform::Cp1250ToUtf8(text)) != platform::Cp1250ToUtf16(text))
        std::abort();
    if (platform::Utf8ToCp1250(platform::Cp1250ToUtf8(text)) != text) std::abort();
    const std::string wideBack = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
    if (platform::IsValidUtf8(text) && wideBack != text) std::abort();
    if (!platform::IsValidUtf8(wideBack)) std::abort();

    platform::StringList list;
    list.SetCommaText(text);
    platform::StringList back;
    back.SetCommaText(list.CommaText());
    if (back.Strings() != list.Strings()) std::abort();

    const std::string_view left = text.substr(0, size / 2);
    const std::string_view right = text.substr(size / 2);
    const int ab = platform::AnsiCompareText(left, right);
    const int ba = platform::AnsiCompareText(right, left);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
    if ((ab == 0) != (platform::AnsiUpperCase(left) == platform::AnsiUpperCase(right)))
        std::abort();

    try {
        lib::UnpackString(text, size % 2 == 0);
    } catch (const lib::EPackedStringError&) {
    }
    return 0;
}
