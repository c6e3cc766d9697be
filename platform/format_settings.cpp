#include "platform/format_settings.h"

namespace qo::platform {

const FormatSettings& DefaultFormatSettings() {
    static const FormatSettings settings;
    return settings;
}

}  // namespace qo::platform
