#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "formmodel/xsd/xsd_lists.h"
#include "platform/format_settings.h"

namespace qo::formmodel {

// Error lines already reported in the current generation, in the order they came; a
// generation with thousands of faulty values asks "seen?" for every new line.
class TReportedErrors {
public:
    void Add(const std::string& Line) {
        FLines.push_back(Line);
        FSeen.insert(Line);
    }
    bool Contains(const std::string& Line) const { return FSeen.count(Line) != 0; }
    void Clear() {
        FLines.clear();
        FSeen.clear();
    }
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    std::vector<std::string> FLines;
    std::unordered_set<std::string> FSeen;
};

// State shared by every form model of the process. One generation runs at a time,
// so nothing here is locked.
struct TXSDUnitState {
    // Created when first needed; ValidateXSD and the model reader create it.
    std::unique_ptr<TXSDUniqueList> UniqueList;
    std::vector<std::string> PathStack;
    // 'name=script' lines of the loaded definition's "Warunki" and "Wartosci".
    TXSDStringList ConditionDefinitions;
    TXSDStringList ValueDefinitions;
    std::vector<std::string> CurrentErrors;
    TReportedErrors ReportedErrors;
    std::string CurrentPath;
    // Settings of the value checks: the XML Schema forms of dates, times and numbers.
    platform::FormatSettings PrivateFormatSettings = XmlFormatSettings();

    static platform::FormatSettings XmlFormatSettings() {
        platform::FormatSettings s;
        s.DateSeparator = '-';
        s.ShortDateFormat = "yyyy-MM-dd";
        s.TimeSeparator = ':';
        s.ShortTimeFormat = "hh:mm:ss";
        s.DecimalSeparator = '.';
        s.ThousandSeparator.clear();
        return s;
    }

    TXSDUniqueList& EnsureUniqueList() {
        if (!UniqueList) UniqueList = std::make_unique<TXSDUniqueList>();
        return *UniqueList;
    }
};

// The one instance, created on first use and freed when the library unloads.
TXSDUnitState& XSDUnitState();

}  // namespace qo::formmodel
