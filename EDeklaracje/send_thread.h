#pragma once

#include <atomic>
#include <thread>

#include "EDeklaracje/send_data_edeklaracje.h"

namespace qo::edeklaracje {

class TXMLData;
class TPocztaEDeklaracje_Form;

// One document's worker: posts it (again while the service answers 101), then polls its status
// and receipt for a few seconds. It never touches the window: grid rows, the host's callback
// and the list of handled documents go to the window thread, and the worker waits for them.
// Starts running when created; the window joins and frees it in its end handler.
class TSendThread {
public:
    TSendThread(TPocztaEDeklaracje_Form& Form, TXMLData& XMLData);
    ~TSendThread();
    TSendThread(const TSendThread&) = delete;
    TSendThread& operator=(const TSendThread&) = delete;

    TXMLData& XMLData() const { return FXMLData; }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // The end handler is not called (the window is closing).
    void Detach() { FDetached = true; }
    bool Detached() const { return FDetached; }
    void Join();

private:
    void Execute();
    // Posts the document; fills the record under the window's record lock.
    bool CallExecute1();
    bool CallExecute2();
    void CallUpdateGridRow();
    void CallOnChangeStatus();
    void CallAddToListOfSentData();
    void CopyReply();
    void Pause();

    TXMLData& FXMLData;
    TPocztaEDeklaracje_Form& FForm;
    bool FCallExecute_ok = false;
    TSendDataEDeklaracje FCallExecute_SendData;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FDetached{false};
    std::thread FThread;
};

}  // namespace qo::edeklaracje
