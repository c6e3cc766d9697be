#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formmodel/xsd_lists.h"

namespace qo::formmodel {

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
    std::vector<std::string> ReportedErrors;
    std::string CurrentPath;

    TXSDUniqueList& EnsureUniqueList() {
        if (!UniqueList) UniqueList = std::make_unique<TXSDUniqueList>();
        return *UniqueList;
    }
};

// The one instance, created on first use and freed when the library unloads.
TXSDUnitState& XSDUnitState();

}  // namespace qo::formmodel
