#pragma once

#include <array>
#include <string>

namespace qo::platform {

// Number, date and time formats, the fields of Delphi's TFormatSettings.
// The defaults are those of a Polish system; modules that need fixed formats
// take a copy and change what they need. Texts are UTF-8.
struct FormatSettings {
    // 0 "zł1", 1 "1zł", 2 "zł 1", 3 "1 zł"
    int CurrencyFormat = 3;
    // 0..15 as Delphi's NegCurrFormat; 8 is "-1 zł"
    int NegCurrFormat = 8;
    // May be more than one byte (the Polish default is a no-break space).
    std::string ThousandSeparator = "\u00A0";
    char DecimalSeparator = ',';
    int CurrencyDecimals = 2;
    char DateSeparator = '.';
    char TimeSeparator = ':';
    char ListSeparator = ';';
    std::string CurrencyString = "zł";
    std::string ShortDateFormat = "dd.MM.yyyy";
    std::string LongDateFormat = "d MMMM yyyy";
    std::string TimeAMString;
    std::string TimePMString;
    std::string ShortTimeFormat = "HH:mm";
    std::string LongTimeFormat = "HH:mm:ss";
    // Index 0 is January.
    std::array<std::string, 12> ShortMonthNames{"sty", "lut", "mar", "kwi", "maj", "cze",
                                                "lip", "sie", "wrz", "paź", "lis", "gru"};
    std::array<std::string, 12> LongMonthNames{"styczeń",  "luty",        "marzec",   "kwiecień",
                                               "maj",      "czerwiec",    "lipiec",   "sierpień",
                                               "wrzesień", "październik", "listopad", "grudzień"};
    // Index 0 is Sunday.
    std::array<std::string, 7> ShortDayNames{"N", "Pn", "Wt", "Śr", "Cz", "Pt", "So"};
    std::array<std::string, 7> LongDayNames{"niedziela", "poniedziałek", "wtorek", "środa",
                                            "czwartek",  "piątek",       "sobota"};
    // A two-digit year is read as the year of the 100-year range that begins
    // this many years before the current year; 0 reads it in the current century.
    int TwoDigitYearCenturyWindow = 95;
};

// The library's general format settings (the Polish system defaults),
// created on first use and never changed afterwards.
const FormatSettings& DefaultFormatSettings();

}  // namespace qo::platform
