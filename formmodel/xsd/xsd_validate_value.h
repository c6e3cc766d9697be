#pragma once

#include <string>

#include "platform/variant.h"

namespace qo::formmodel {

class TXSDClass;

// The written occurrence whose value is checked: the node, the prefix its generation
// uses and the loop counter of that occurrence.
struct TValueSite {
    TXSDClass* Element = nullptr;
    std::string Prefix;
    int ItemIndex = 0;
};

// Checks Value against the node's fixed value, enumeration, type and facets and gives the
// text written as the element's content (escaped for XML). Every problem becomes an error
// line; nothing is refused. A number may be rounded in place. Throws only without a node.
void ValidateElementValue(const TValueSite& Site, platform::Variant& Value, std::string& Text);

// Adds the error line of Message about Value and reports it through the node, unless the
// line was reported already in this generation.
void AddValueErrorLine(const TValueSite& Site, const std::string& Message,
                       const platform::Variant& Value);

// The node's error report: its OnErrors gets the current error lines, which then move to
// the reported-errors list.
void ReportNodeErrors(TXSDClass& Node, const std::string& Name, TXSDClass* Element, int ItemIndex);

// Adds Line to the current error lines and reports it through Node, unless it was
// reported already in this generation.
void AddErrorLineOnce(TXSDClass& Node, const std::string& Line, const std::string& Name,
                      int ItemIndex);

}  // namespace qo::formmodel
