#pragma once

#include <cstdint>

#include "include/QendroOrvikLib.h"

namespace qo::edeklaracje {

class TXMLDataList;

// The modal outbox window over the list: signs and sends its documents and closes by itself
// when sending stops (Param bit 4). True when it closed with OK.
bool ShowPocztaEDeklaracje(QO_HWND Owner, TXMLDataList& List, bool TestWebService,
                           std::uint16_t Param, TChangeStatusEvent OnChangeStatus);

}  // namespace qo::edeklaracje
