#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::formmodel {

class TOrvikPasInterpreter;

// Shows the text of `Komunikat`; the library's own information box when none is given.
using TScriptInform = std::function<void(const std::string& Text)>;

// The plain text and number functions every definition script may call.
void RegisterScriptTextFunctions(TOrvikPasInterpreter& Interpreter, TScriptInform Inform = nullptr);

std::string UsunZnaki(std::string_view Text, std::string_view Remove);
std::string UsunCRLF(std::string_view Text);
std::string LoadChar(std::string_view Pad, std::string_view Text, int Len);
// Value rounded (Cut false, halves away from zero) or cut toward zero at the decimal position
// of Magnitude, keeping at most Digits decimals. Throws beyond the 64-bit integer range.
double Zaokraglij(double Value, double Magnitude, int Digits, bool Cut);
int IleSlow(std::string_view Text);
// Words numbered from 1, cut at CR, LF, blank, "," and "."; "a - b" is one word "a-b".
std::vector<std::string> ScriptWords(std::string_view Text);
std::string DajSlowa(std::string_view Text, const std::vector<int>& Numbers);
std::string DajBezSlow(std::string_view Text, const std::vector<int>& Numbers);

}  // namespace qo::formmodel
