/*
 * Turns the text of a script into ScriptRules, one line at a time. The comment is cut off, the
 * rest is split into words, the first word picks the rule and the others are checked for count and
 * range. Settings the text does not mention keep their defaults. The first line that cannot be
 * read throws, so the caller never receives half a script.
 */
#include "tools/gateway-peer/peer_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace qo::peer {
namespace {

std::vector<std::string> Words(const std::string& line) {
    // Without a "#" find returns npos, and substr then takes the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

int Number(const std::string& word, int lo, int hi, int lineNo) {
    int value = 0;
    // from_chars stops at the first character that is no digit, so "301x" parses as 301 and is
    // refused only because `end` is short of the word's end.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < lo || value > hi)
        throw std::runtime_error("wiersz " + std::to_string(lineNo) + ": \"" + word +
                                 "\" nie jest liczbą z zakresu " + std::to_string(lo) + "-" +
                                 std::to_string(hi));
    return value;
}

// The word at index 0 is the rule's own name, so the answer starts at index 1: "send 403" gives
// Status 403 and "send http 503" gives Http 503. The keywords are tried before the plain number,
// which would reject them.
ScriptedAnswer Answer(const std::vector<std::string>& w, int lineNo) {
    if (w.size() == 2 && w[1] == "empty") return {ScriptedAnswer::Empty, 0};
    if (w.size() == 2 && w[1] == "drop") return {ScriptedAnswer::Drop, 0};
    if (w.size() == 2 && w[1] == "fault") return {ScriptedAnswer::Fault, 0};
    if (w.size() == 3 && w[1] == "http")
        return {ScriptedAnswer::Http, Number(w[2], 100, 599, lineNo)};
    if (w.size() == 2) return {ScriptedAnswer::Status, Number(w[1], 1, 999, lineNo)};
    throw std::runtime_error(
        "wiersz " + std::to_string(lineNo) +
        ": oczekiwano odpowiedzi: numer statusu, empty, drop, fault lub http KOD");
}

}  // namespace

ScriptRules ParseScript(std::string_view text) {
    ScriptRules rules;
    std::istringstream in{std::string(text)};
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "accept" && w.size() == 2) {
            rules.acceptStatus = Number(w[1], 1, 999, lineNo);
        } else if (w[0] == "sequence" && w.size() >= 2) {
            // A later sequence replaces the earlier one and the default alike. The rule needs at
            // least one number, so the list is never left empty, and Poll relies on that when it
            // takes the last index.
            rules.sequence.clear();
            for (size_t i = 1; i < w.size(); ++i)
                rules.sequence.push_back(Number(w[i], 1, 999, lineNo));
        } else if (w[0] == "delay" && w.size() == 2) {
            rules.delay = std::chrono::milliseconds(Number(w[1], 0, 600000, lineNo));
        } else if (w[0] == "send") {
            // Unlike accept and sequence, these lines add up: each one answers a single request,
            // in file order.
            rules.sends.push_back(Answer(w, lineNo));
        } else if (w[0] == "poll") {
            rules.polls.push_back(Answer(w, lineNo));
        } else {
            throw std::runtime_error("wiersz " + std::to_string(lineNo) + ": nieznana reguła \"" +
                                     w[0] + "\"");
        }
    }
    return rules;
}

}  // namespace qo::peer
