#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/ui/control.h"

namespace qo::platform::ui {

// An edit for a date with a calendar button; the date is what its owner last read from the text.
class DateEdit : public Edit {
public:
    using Edit::Edit;
    std::optional<TDateTime> date;
    std::string dialog_title;
    bool four_digit_year = true;
};

}  // namespace qo::platform::ui
