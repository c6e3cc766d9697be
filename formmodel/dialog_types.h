#pragma once

#include <functional>
#include <string>

namespace qo::formmodel {

enum TMessageBoxType { mbb_Error, mbb_Information };
enum TMessageBoxButtons { mbb_OK, mbb_YesNo, mbb_YesNoCancel, mbb_OKCancel };
enum TMessageBoxResult { mbr_OK, mbr_Yes, mbr_No, mbr_Cancel };

// Message box handler of a component; Sender is the component that asks.
using TMessageBoxEvent = std::function<TMessageBoxResult(
    void* Sender, const std::string& Text, const std::string& Caption, TMessageBoxType MessageType,
    TMessageBoxButtons MessageButtons)>;

}  // namespace qo::formmodel
