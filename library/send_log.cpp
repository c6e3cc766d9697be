#include "library/send_log.h"

#include <charconv>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/float_format.h"
#include "platform/format_settings.h"
#include "platform/string_list.h"
#include "platform/text_trim.h"

namespace qo::library {
namespace {

const platform::FormatSettings& LogFormat() {
    static const platform::FormatSettings settings = [] {
        platform::FormatSettings s = platform::DefaultFormatSettings();
        s.DateSeparator = '-';
        s.ShortDateFormat = "dd-MM-yy";
        s.TimeSeparator = ':';
        s.LongTimeFormat = "hh:mm:ss";
        return s;
    }();
    return settings;
}

platform::StringList StrictList() {
    platform::StringList list;
    list.SetDelimiter(',');
    list.SetQuoteChar('"');
    list.SetStrictDelimiter(true);
    return list;
}

std::string RemoveCrLf(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

// The value of the first entry of that name; nullopt when no entry has it.
std::optional<std::string> ValueOf(const platform::StringList& list, std::string_view name) {
    const int index = list.IndexOfName(name);
    if (index < 0) return std::nullopt;
    return list.ValueFromIndex(index);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string EscapeForHtml(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ')
            out += "&nbsp;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br>";
        } else if (c == '\n')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

namespace {

std::string Li(std::string_view body) { return "<li>" + std::string(body) + "</li>"; }

}  // namespace

std::string LogRowToText(const TLogRow& Row) {
    platform::StringList entries = StrictList();
    entries.Add("idRef=" + Row.Identyfikator);
    entries.Add("czas=" + platform::DateTimeToStr(Row.DataCzas, LogFormat()));
    entries.Add("statusNo=" + (Row.StatusNo ? std::to_string(*Row.StatusNo) : std::string()));
    entries.Add("statusTx=" + Row.StatusTx);
    entries.Add(Row.TEST ? "test=1" : "test=0");
    entries.Add("XML=" + Row.XML);
    entries.Add("CzyKorekta=" + std::to_string(Row.CzyKorekta.value_or(0)));
    entries.Add("Uzasadnienie=" + Row.Uzasadnienie);
    entries.Add("UPO=" + Row.UPO);
    return RemoveCrLf(entries.DelimitedText());
}

TLogRow LogRowFromText(std::string_view Line) {
    platform::StringList entries = StrictList();
    entries.SetDelimitedText(Line);
    TLogRow row;
    row.Identyfikator = ValueOf(entries, "idRef").value_or("");
    const std::string czas = ValueOf(entries, "czas").value_or("");
    platform::TDateTime when = 0;
    if (platform::TryStrToDateTime(czas, when, LogFormat())) {
        row.DataCzas = when;
    } else if (!czas.empty()) {
        double days = 0;
        row.DataCzas = platform::TryStrToFloat(czas, days) ? days : 0;
    }
    row.StatusNo = ParseInt(ValueOf(entries, "statusNo").value_or("")).value_or(0);
    row.StatusTx = ValueOf(entries, "statusTx").value_or("");
    row.TEST = ValueOf(entries, "test").value_or("") == "1";
    row.XML = ValueOf(entries, "XML").value_or("");
    row.CzyKorekta = ParseInt(ValueOf(entries, "CzyKorekta").value_or("")).value_or(-1);
    row.Uzasadnienie = ValueOf(entries, "Uzasadnienie").value_or("");
    row.UPO = ValueOf(entries, "UPO").value_or("");
    return row;
}

// Strict comma text written straight into one string: a log of megabytes is not held again
// as a list of its lines.
std::string LogRowsToText(const std::vector<TLogRow>& Rows) {
    std::string out;
    for (const TLogRow& row : Rows) {
        const std::string line = LogRowToText(row);
        if (!out.empty() || &row != &Rows.front()) out += ',';
        if (line.find_first_of(",\"") == std::string::npos) {
            out += line;
            continue;
        }
        out += '"';
        for (const char c : line) {
            out += c;
            if (c == '"') out += '"';
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> LogLinesFromText(std::string_view Text) {
    platform::StringList items = StrictList();
    items.SetDelimitedText(Text);
    std::vector<std::string> joined;
    for (int i = 0; i < items.Count(); ++i) {
        if (StartsWith(items[i], "&#") && !joined.empty())
            joined.back() += items[i];
        else
            joined.push_back(items[i]);
    }
    std::vector<std::string> lines;
    for (std::string& item : joined)
        if (!StartsWith(item, "idRef=,")) lines.push_back(std::move(item));
    return lines;
}

std::vector<TLogRow> LogRowsFromText(std::string_view Text) {
    std::vector<TLogRow> rows;
    for (const std::string& line : LogLinesFromText(Text)) rows.push_back(LogRowFromText(line));
    return rows;
}

std::string LogStatusList(const std::vector<TLogRow>& Rows, bool StatusTest) {
    platform::StringList list;
    for (const TLogRow& row : Rows) {
        if (row.TEST && !StatusTest)
            list.Add("test");
        else
            list.Add(row.StatusNo ? std::to_string(*row.StatusNo) : std::string());
    }
    return list.CommaText();
}

std::string LogRefList(const std::vector<TLogRow>& Rows) {
    platform::StringList list;
    for (const TLogRow& row : Rows) list.Add(row.Identyfikator);
    return list.CommaText();
}

bool LogIsAccepted(const std::vector<TLogRow>& Rows) {
    for (const TLogRow& row : Rows)
        if (!row.TEST && row.StatusNo.value_or(0) == 200) return true;
    return false;
}

bool LogIsAwaiting(const std::vector<TLogRow>& Rows) {
    for (const TLogRow& row : Rows)
        if (!row.TEST && IsPendingStatus(row.StatusNo.value_or(0))) return true;
    return false;
}

bool LogCanSendAgain(const std::vector<TLogRow>& Rows, int& Status) {
    Status = 0;
    for (const TLogRow& row : Rows) {
        const int status = row.StatusNo.value_or(0);
        if (status == 200 || IsPendingStatus(status)) {
            Status = status;
            return false;
        }
    }
    return true;
}

std::string IndentXMLForDisplay(std::string_view Text) {
    enum Kind { Txt, Start, Empty, End, PI, Comment };
    struct Token {
        Kind kind;
        std::string text;
    };
    std::string rest = platform::Trim(RemoveCrLf(std::string(Text)));
    std::vector<Token> tokens;
    while (!rest.empty()) {
        const std::size_t lt = rest.find('<');
        const std::size_t gt = rest.find('>');
        if (lt == std::string::npos || gt == std::string::npos) {
            return platform::Trim(rest);
        }
        const std::string before = platform::Trim(std::string_view(rest).substr(0, lt));
        if (!before.empty()) tokens.push_back({Txt, before});
        if (gt > lt) {
            std::string tag = rest.substr(lt, gt - lt + 1);
            Kind kind = Start;
            auto ends = [&](std::string_view s) {
                return tag.size() >= s.size() &&
                       tag.compare(tag.size() - s.size(), s.size(), s) == 0;
            };
            if (ends("/>"))
                kind = Empty;
            else if (StartsWith(tag, "</"))
                kind = End;
            else if (StartsWith(tag, "<?") && ends("?>"))
                kind = PI;
            else if (StartsWith(tag, "<!--") && ends("-->"))
                kind = Comment;
            tokens.push_back({kind, std::move(tag)});
        }
        rest.erase(0, gt + 1);
    }
    std::string out;
    int depth = 0;
    auto indent = [&] { out.append(static_cast<std::size_t>(depth > 0 ? depth : 0) * 2, ' '); };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const Kind* next = i + 1 < tokens.size() ? &tokens[i + 1].kind : nullptr;
        const Kind* prev = i > 0 ? &tokens[i - 1].kind : nullptr;
        const bool nextOpens = next && (*next == Start || *next == Empty || *next == Comment);
        switch (t.kind) {
            case Txt:
                out += t.text;
                if (nextOpens) {
                    out += "\r\n";
                    ++depth;
                }
                break;
            case Start:
                indent();
                out += t.text;
                if (nextOpens) {
                    out += "\r\n";
                    ++depth;
                }
                break;
            case Empty:
                if (prev && *prev != Txt) indent();
                out += t.text + "\r\n";
                if (next && *next == End) --depth;
                break;
            case End:
                if (prev && *prev != Txt && *prev != Start) indent();
                out += t.text + "\r\n";
                if (next && *next == End) --depth;
                break;
            case PI:
            case Comment:
                if (prev && *prev != Txt) indent();
                out += t.text + "\r\n";
                break;
        }
    }
    return out;
}

std::string DecodeReplyText(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '&') {
            out += Text[i];
            continue;
        }
        const std::size_t semi = Text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view name = Text.substr(i + 1, semi - i - 1);
        std::string replacement;
        if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name == "amp")
            replacement = "&";
        else if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long code =
                digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == '\0' && code > 0 && code <= 0x10FFFF)
                platform::AppendUtf8(replacement, static_cast<char32_t>(code));
        }
        if (replacement.empty()) {
            out += '&';
            continue;
        }
        out += replacement;
        i = semi;
    }
    return out;
}

std::string LogRowDetailReport(const TLogRow& Row) {
    std::string r = "<h2>Informacje o wysłanym zeznaniu:</h2><ul>";
    if (Row.TEST) r += Li("<b>Tryb: </b>TESTOWY");
    r += Li("<b>Data wysłania: </b>" + platform::DateTimeToStr(Row.DataCzas));
    r += Li("<b>Identyfikator: </b>" + Row.Identyfikator);
    r += Li("<b>Status: </b>" + (Row.StatusNo ? std::to_string(*Row.StatusNo) : std::string()));
    r += Li("<b>Opis statusu: </b>" + Row.StatusTx);
    const int korekta = Row.CzyKorekta.value_or(0);
    if (korekta == 1) {
        r += Li("<b>Korekta zeznania: </b>TAK");
        r += Li("<b>Wyjaśnienie korekty: </b>" + Row.Uzasadnienie);
    } else if (korekta == -1) {
        r +=
            Li("<b>Korekta zeznania: </b>Cel złożenia nie został zapamiętany w starszej wersji "
               "programu.");
    }
    if (!Row.XML.empty())
        r += "<li><b>Wysłane dane: </b></li><br><p>" + EscapeForHtml(IndentXMLForDisplay(Row.XML)) +
             "</p>";
    else
        r += Li("<b>Wysłane dane: </b>Nie zapamiętane w starszej wersji programu.");
    if (!Row.UPO.empty())
        r += "<li><b>Odebrane dane: </b></li><br><p>" +
             EscapeForHtml(IndentXMLForDisplay(DecodeReplyText(Row.UPO))) + "</p>";
    r += "</ul><h2>KONIEC</h2>";
    return r;
}

std::string StripAuthorizationData(std::string_view XML) {
    std::string text(XML);
    for (const std::string_view local : {"DaneAutoryzujace", "DaneAutoryzujaceVAP"}) {
        std::size_t from = 0;
        while (true) {
            // An opening tag "<prefix:local" or "<local" followed by a blank, "/" or ">".
            std::size_t open = std::string::npos;
            std::string name;
            for (std::size_t p = text.find('<', from); p != std::string::npos;
                 p = text.find('<', p + 1)) {
                std::size_t q = p + 1;
                while (q < text.size() && text[q] != ' ' && text[q] != '>' && text[q] != '/' &&
                       text[q] != '\t' && text[q] != '\r' && text[q] != '\n')
                    ++q;
                const std::string candidate = text.substr(p + 1, q - p - 1);
                const std::size_t colon = candidate.find(':');
                const std::string_view bare = colon == std::string::npos
                                                  ? std::string_view(candidate)
                                                  : std::string_view(candidate).substr(colon + 1);
                if (bare == local) {
                    open = p;
                    name = candidate;
                    break;
                }
            }
            if (open == std::string::npos) break;
            const std::size_t tagEnd = text.find('>', open);
            if (tagEnd == std::string::npos) break;
            std::size_t stop = tagEnd + 1;
            if (text[tagEnd - 1] != '/') {
                const std::size_t close = text.find("</" + name + ">", tagEnd);
                if (close == std::string::npos) break;
                stop = close + name.size() + 3;
            }
            text.erase(open, stop - open);
            from = open;
        }
    }
    return text;
}

}  // namespace qo::library
