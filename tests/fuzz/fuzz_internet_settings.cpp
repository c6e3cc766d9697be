// Connection settings: the settings text, the proxy text and packed stored values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/internet_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    using namespace qo::lib;

    const THTTPAddress proxy = ProxyFromText(bytes);
    // What the text form writes reads back the same when no host holds a separator.
    const std::string written = ProxyToText(proxy);
    if (written.find_first_of(";=") == std::string::npos && ProxyFromText(written) != proxy)
        std::abort();

    TPelmixLIBInternetSettings settings;
    settings.SetSettingsText(bytes);
    TPelmixLIBInternetSettings again;
    again.SetSettingsText(settings.SettingsText());
    if (again.SettingsText() != settings.SettingsText()) std::abort();

    TPelmixLIBInternetSettings stored;
    stored.SetAsString(bytes);
    if (!stored.ReadError().empty() && !stored.SettingsText().starts_with("WSDLLocation=\r\n"))
        std::abort();
    return 0;
}
