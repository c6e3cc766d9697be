#pragma once

#include <string_view>

namespace qo::formmodel {

// Kind of a form field's value.
enum class TDataType {
    dt_Text,
    dt_Currency,
    dt_Percent,
    dt_Number,
    dt_Date,
    dt_Float,
    dt_Bits,
    dt_Boolean,
    dt_Unknown,
};

// Manner of taxation asked of the host by the send window.
enum class TSposobOpodatkowania {
    so_brakDanych,
    so_podatnika,
    so_wspolneMalzonkow,
    so_wspolnaMalzonkowWdow,
    so_OsobySamotnej,
};

// Type of a loaded value: bits for "0" followed only by "0"/"1", float for digits and points,
// text for anything else (the empty text included).
TDataType InferDataType(std::string_view Text);

}  // namespace qo::formmodel
