#pragma once

#include <string_view>

#include "platform/date_time.h"

namespace qo::lib {

// The birth date a PESEL number encodes in its first six digits (YYMMDD, the century carried in
// the month: +20 for 2000-2099, +40 for 2100-2199, +60 for 2200-2299, +80 for 1800-1899). The text
// is trimmed and must be 6 to 11 digits; 0 when it is not or the date does not exist.
platform::TDateTime PeselToBirthDate(std::string_view text);

// 0 for an empty text, 3 when it has the shape of a PESEL (11 digits), 2 when it has the shape of
// a NIP (10 digits, or 13 characters of digits with exactly three "-", each optionally after a
// two-character country prefix), 1 otherwise. Check digits are not verified.
int GetIdNumberKind(std::string_view text);

}  // namespace qo::lib
