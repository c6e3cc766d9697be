#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"

namespace qo::library {

// One row of a form's send log: one document sent for the form.
struct TLogRow {
    bool TEST = false;
    platform::TDateTime DataCzas = 0;
    std::string Identyfikator;
    std::optional<int> StatusNo;  // empty until a status was read
    std::string StatusTx;
    std::string XML;
    std::string Uzasadnienie;
    std::optional<int> CzyKorekta;  // 1 correction, 0 not, -1 not recorded
    std::string UPO;
};

// One row as its line of the log text (strict comma text of name=value entries, CR LF removed).
std::string LogRowToText(const TLogRow& Row);
TLogRow LogRowFromText(std::string_view Line);

// The whole log: rows to text and back. Reading glues items beginning with "&#" to the item
// before them and drops rows with an empty reference.
std::string LogRowsToText(const std::vector<TLogRow>& Rows);
std::vector<TLogRow> LogRowsFromText(std::string_view Text);
std::vector<std::string> LogLinesFromText(std::string_view Text);

// The status list and the reference list stored next to the log (ordinary comma text).
std::string LogStatusList(const std::vector<TLogRow>& Rows, bool StatusTest);
std::string LogRefList(const std::vector<TLogRow>& Rows);

// Status groups as the service numbers them.
inline bool IsPendingStatus(int Status) {
    return Status == 102 || (Status >= 300 && Status <= 399);
}

// A row that is not a test row has status 200.
bool LogIsAccepted(const std::vector<TLogRow>& Rows);
// A row that is not a test row is still being processed.
bool LogIsAwaiting(const std::vector<TLogRow>& Rows);
// No row at all is accepted or pending; otherwise Status is the first such row's.
bool LogCanSendAgain(const std::vector<TLogRow>& Rows, int& Status);

// Text shown as it is in an HTML page: blanks kept, "&" and markup escaped, each line break a
// "<br>". The one HTML escaper of the library.
std::string EscapeForHtml(std::string_view text);
// Re-indents XML for people: one tag per line, elements holding only text kept on one line.
std::string IndentXMLForDisplay(std::string_view Text);
// A service reply made readable: character references and the predefined entities resolved.
std::string DecodeReplyText(std::string_view Text);
// The HTML of the detail report of one row.
std::string LogRowDetailReport(const TLogRow& Row);

// The declaration with every authorization-data element taken out.
std::string StripAuthorizationData(std::string_view XML);

}  // namespace qo::library
