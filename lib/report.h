#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace qo::lib {

class Tform_Raport;

// The library-wide report: HTML lines added by every step of a run, mirrored into the report
// window. One instance (Raport()), made on first use; window thread only.
class TRaport {
public:
    TRaport();
    ~TRaport();
    TRaport(const TRaport&) = delete;
    TRaport& operator=(const TRaport&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    // The lines, each ended by CR LF.
    std::string Text() const;

    // Appends a line (after the header stamp when one is due); -1 while Silent.
    int Add(std::string_view s);
    void AddStrings(const std::vector<std::string>& strings);
    // Empties the report and releases its window.
    void Clear();
    // A header stamp is due with the next line.
    void Nowy();
    // Brings the window up to date and loads its viewer at once.
    void Refresh();
    bool HideMode() const { return FHideMode; }
    void SetHideMode(bool value);
    // The report is saved only from its window.
    void Zapisz() {}

    Tform_Raport* Window() const { return window_.get(); }
    const std::string& naglowek() const { return naglowek_; }

    std::string FileName;
    bool Silent = false;
    platform::StringList SortList;

private:
    void Synchronize();

    std::vector<std::string> lines_;
    bool dodajNaglowek = false;
    bool FHideMode = false;
    std::string naglowek_;
    std::unique_ptr<Tform_Raport> window_;
    // Windows the report let go of; each is freed once no modal loop of its own runs.
    std::vector<std::unique_ptr<Tform_Raport>> retired_;
    void FreeRetired();
};

// The report, made when missing; and the report only when it exists.
TRaport& Raport();
TRaport* RaportIfExists();
// Frees the report (library unload).
void FreeRaport();

void AddRaport(std::string_view line);
void RefreshRaport();
void ClearRaport();
void ResetRaport();
void HideRaport();
void ShowRaport();
void ShowRaportModal(std::string_view caption);
bool RaportShownModeless();

}  // namespace qo::lib
