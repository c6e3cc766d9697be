#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo::formmodel {

// Codes resolved for office names; names equal after upper-casing and removing blanks share
// one entry, and an entry once made is never replaced.
class TKodyUS {
public:
    std::string GetKod(std::string_view Name) const;
    void SetKod(std::string_view Name, std::string_view Code);
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};

// The one four-digit word of a text followed by a blank, or the whole text when it is four
// digits; empty otherwise (also for two such words).
std::string KodZTekstu(std::string_view Text);
bool CzyKod4(std::string_view Text);

// Searches of the built-in code-list schemas' text.
std::string NazwaNaczelnikaZXSD(const std::string& S, const std::string& Text);
std::string PelnyKodNaczelnikaZXSD(const std::string& S, const std::string& Text);
std::string KodUrzeduZXSD(const std::string& Name, const std::string& Text);
// Text that came through Windows-1250 while it held UTF-8 bytes is read back as UTF-8.
std::string DekodujTekst(const std::string& Text);
bool CzyUTF8(std::string_view Bytes);

}  // namespace qo::formmodel
