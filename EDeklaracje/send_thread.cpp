/*
 * Takes one document through posting and status polling on a thread of its own. Execute posts the
 * document if it has no real reference yet, then asks for its status until the state settles, time
 * runs out or the thread is told to stop. The record is shared with the form, so its fields are
 * read and written here under RecordLock, which is released before each network call. Grid updates
 * and callbacks go through the form's Synchronize.
 */
#include "EDeklaracje/send_thread.h"

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/send_timing.h"
#include "EDeklaracje/xml_data.h"
#include "platform/clock.h"

namespace qo::edeklaracje {

namespace {

// The most posts one run makes while the status stays 101.
constexpr int MaxPostRepeats = 3;
// Counted in units of SendSecondMs, so the real length follows that value: with a unit of 1000 ms,
// no new round starts after 7000 ms.
constexpr std::int64_t PollingSeconds = 7;

bool PostsWithCertificate(TSignatureType Type) {
    return Type == stCert_EDEK || Type == stCert_UBD || Type == stCertZ_UBD;
}

// A number beginning with '?' does not count, so such a document can still be posted.
bool HasRealReference(const std::string& RefId) { return !RefId.empty() && RefId[0] != '?'; }

}  // namespace

TSendThread::TSendThread(TPocztaEDeklaracje_Form& Form, TXMLData& XMLData)
    : FXMLData(XMLData), FForm(Form) {
    // Started in the body and not in the initializer list, so that every member exists before
    // Execute uses it.
    FThread = std::thread([this] { Execute(); });
}

// Destroying a std::thread that is still joinable ends the program. Join only waits and does not
// ask Execute to stop.
TSendThread::~TSendThread() { Join(); }

void TSendThread::Join() {
    if (FThread.joinable()) FThread.join();
}

void TSendThread::Pause() { platform::Sleep(SendSecondMs()); }

// All four fields change under one lock, so a reader holding it never sees parts of two replies.
void TSendThread::CopyReply() {
    std::lock_guard lock(FForm.RecordLock());
    FXMLData.FRefId = FCallExecute_SendData.NrRef();
    FXMLData.FStatus = FCallExecute_SendData.Status();
    FXMLData.FStatusTxt = FCallExecute_SendData.StatusOpis();
    FXMLData.FUPO = FCallExecute_SendData.OutputData();
}

// Copies the input out first, so that the lock is not held during the post.
bool TSendThread::CallExecute1() {
    TSignatureType type;
    std::string data, attachment;
    {
        std::lock_guard lock(FForm.RecordLock());
        type = FXMLData.FSignatureType;
        data = FXMLData.FSignedData;
        attachment = FXMLData.FSignedAttachment;
    }
    TSendDataEDeklaracje& sender = FCallExecute_SendData;
    return PostsWithCertificate(type) ? sender.SendDataWithCert(data, attachment)
                                      : sender.SendDataWithoutCert(data);
}

bool TSendThread::CallExecute2() { return FCallExecute_SendData.RefreshStatusAndUPO(); }

void TSendThread::CallUpdateGridRow() {
    FForm.Synchronize([this] { FForm.UpdateGridRow(FXMLData); });
}

void TSendThread::CallOnChangeStatus() {
    FForm.Synchronize([this] {
        const TChangeStatusEvent callback = FForm.OnChangeStatusProc();
        std::string temp, ref;
        {
            std::lock_guard lock(FForm.RecordLock());
            temp = FXMLData.FRefIdTemp;
            ref = FXMLData.FRefId;
        }
        // Called after the lock is released, so the callback may take it itself; the local copies
        // keep the two pointers valid during the call.
        if (callback && !ref.empty()) callback(temp.c_str(), ref.c_str());
    });
}

void TSendThread::CallAddToListOfSentData() {
    FForm.Synchronize([this] { FForm.AddToListOfSentData(FXMLData); });
}

void TSendThread::Execute() {
    TSendDataEDeklaracje& sender = FCallExecute_SendData;
    const bool hasCallback = FForm.OnChangeStatusProc() != nullptr;
    std::string refId;
    TXMLDataState state;
    bool sentWithoutReply;
    {
        std::lock_guard lock(FForm.RecordLock());
        sender.SetGatewayTest(FForm.Test());
        sender.SetSignatureType(FXMLData.FSignatureType);
        FXMLData.FLastError = nullptr;
        refId = FXMLData.FRefId;
        state = FXMLData.State();
        sentWithoutReply = FXMLData.FSentWithoutReply;
    }

    bool ok = false;
    bool postedHere = false;
    bool failed = false;
    // A document with a real reference goes straight to polling. One sent earlier without a reply
    // is not posted again, and as ok stays false it is not polled either.
    if (HasRealReference(refId)) {
        ok = true;
    } else if (!sentWithoutReply && (state == ds_Signed || state == ds_WhenSending)) {
        if (!Terminated()) CallUpdateGridRow();
        int repeats = 0;
        std::int32_t seen = 0;
        for (;;) {
            if (Terminated()) break;
            FCallExecute_ok = CallExecute1();
            postedHere = true;
            // Must come before the callback below, which takes the reference from the record.
            if (FCallExecute_ok) CopyReply();
            const std::int32_t status = sender.Status();
            if (FCallExecute_ok && status != seen && hasCallback) CallOnChangeStatus();
            // Remembers the last successful status, so a repeat that brings the same one does not
            // call back again.
            seen = FCallExecute_ok ? status : seen;
            if (IErrorPtr error = sender.LastError()) {
                std::lock_guard lock(FForm.RecordLock());
                FXMLData.FLastError = error;
                // Whatever happened to that post, it is not repeated by itself.
                if (sender.NoAnswer()) FXMLData.FSentWithoutReply = true;
                // Skips the polling, the grid update and the list of sent data; only ThreadEnded
                // still follows.
                failed = true;
                break;
            }
            if (status == 101 && !Terminated() && FCallExecute_ok) {
                Pause();
                ++repeats;
            }
            // Only status 101 leads to another post. If it stays, the third post raises repeats to
            // 3 and the loop ends.
            if (!(status == 101 && repeats < MaxPostRepeats && !Terminated())) break;
        }
        ok = FCallExecute_ok;
    }

    if (!failed) {
        CallUpdateGridRow();
        const std::uint16_t param = FForm.SWNParam();
        // With a single sending thread and several documents, a fresh post is not polled here, as
        // that could keep the only thread busy for the whole polling time.
        const bool skipPolling =
            FForm.MaxSendThreads() == 1 && postedHere && FForm.DocumentCount() > 1;
        if (ok && !skipPolling) {
            const std::int64_t start = platform::MonotonicMs();
            auto pending = [this] {
                std::lock_guard lock(FForm.RecordLock());
                const TXMLDataState s = FXMLData.State();
                return s == ds_WhenSending || s == ds_DataExpect;
            };
            // The time is checked between rounds only, so a slow query can run past the limit.
            while (pending() && !Terminated() &&
                   (platform::MonotonicMs() - start) / SendSecondMs() < PollingSeconds) {
                std::int32_t before;
                {
                    std::lock_guard lock(FForm.RecordLock());
                    if (FXMLData.ReadStateCount > 0) --FXMLData.ReadStateCount;
                    before = FXMLData.FStatus;
                    // When the post was skipped the sender has no number yet, and the query would
                    // go out with an empty one.
                    if (sender.NrRef().empty()) sender.SetNrRef(FXMLData.FRefId);
                }
                // Bit 0 of param drops this pause and, at the end of the loop, stops after one
                // round.
                if (!(param & 1)) Pause();
                sender.SetGatewayTest(FForm.Test());
                if (CallExecute2()) {
                    CopyReply();
                } else if (IErrorPtr error = sender.LastError()) {
                    std::lock_guard lock(FForm.RecordLock());
                    FXMLData.FLastError = error;
                    // Ends the polling through the Terminated test in the loop condition.
                    Terminate();
                }
                if (sender.Status() != before && hasCallback) {
                    CallUpdateGridRow();
                    CallOnChangeStatus();
                }
                if (param & 1) break;
            }
        }
        CallUpdateGridRow();
        CallAddToListOfSentData();
    }
    // Reached after a failure or a stop as well as after success, once all other work on the
    // record is done.
    FForm.ThreadEnded(this);
}

}  // namespace qo::edeklaracje
