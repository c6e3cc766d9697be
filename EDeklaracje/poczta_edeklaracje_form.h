#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EDeklaracje/error.h"
#include "include/QendroOrvikLib.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {
struct FindDialog;
class Button;
class CheckBox;
class HtmlView;
class ListBox;
class PageControl;
class StringGrid;
class TabControl;
class TabSheet;
class Timer;
}  // namespace qo::platform::ui

namespace qo::formmodel {
class TXMLToHTML;
}

namespace qo::edeklaracje {

class TSendThread;
class TXMLData;
class TXMLDataList;

inline constexpr int MaxSendLoops = 2;
inline constexpr unsigned WM_OUTBOX = platform::ui::kWmUser + 1;

// "Poczta: e-Deklaracje": the modal outbox window. Shows the documents, signs them all, shows the
// signed data and sends them through the send threads, one grid row per document. Everything
// here runs on the window thread; workers reach it only through Synchronize and their end notice.
class TPocztaEDeklaracje_Form : public platform::ui::Window {
public:
    TPocztaEDeklaracje_Form();
    ~TPocztaEDeklaracje_Form() override;

    void SetXMLDataList(TXMLDataList* List);
    void SetTest(bool Value) { FTest = Value; }
    void SetSWNParam(std::uint16_t Value);
    void SetOnChangeStatusProc(TChangeStatusEvent Value) { FOnChangeStatusProc = Value; }
    bool IsSend() const { return FIsSend; }
    bool UseSynapse() const { return FUseSynapse; }
    int MaxSendThreads() const { return FUseSynapse ? 1 : MaxSendThreadCount_; }

    void StartSending();
    void SendNext();
    void StopSending();
    bool AllFinished() const;
    int SendThreadCount() const;
    // Waiting for the user: no send run, no closing under way.
    bool WaitsForUser() const override;

    // For the workers.
    bool Test() const { return FTest; }
    std::uint16_t SWNParam() const { return FSWNParam; }
    TChangeStatusEvent OnChangeStatusProc() const { return FOnChangeStatusProc; }
    int DocumentCount() const;
    // Guards the document fields that workers write and the window reads.
    std::mutex& RecordLock() { return FRecordLock; }
    // Runs the job on the window thread and waits for it.
    void Synchronize(const std::function<void()>& Job);
    void UpdateGridRow(const TXMLData& Data);
    void AddToListOfSentData(TXMLData& Data);
    void ThreadEnded(TSendThread* Thread);

    // Grid texts of one document, by column.
    std::string GridCell(int Col, int Row) const;

private:
    static constexpr int MaxSendThreadCount_ = 15;

    void BuildControls();
    void Message(unsigned Msg, std::intptr_t Param);
    void CreateSendThread(TXMLData& Data);
    void BeginRun(bool KeepLoopCount);
    void StopRun(bool AllowClosingTimer);
    void SendThreadTerminate(TSendThread* Thread);
    void ShowErrors();
    void UpdateBreakResume();
    void RebuildGrid();
    bool HasRunningWorker(const TXMLData& Data) const;
    bool IsInListOfSentData(const TXMLData* Data) const;
    // Serves the window thread's queue until the condition holds or the time is up.
    bool ServeUntil(const std::function<bool()>& Done, std::int64_t TimeoutMs);
    std::string ItemText(int Index) const;
    std::string RowTitle(int Index) const;
    void ShowXMLPreview();
    void ShowFormView(const std::string& XML);
    void ShowSignedPreview();
    void Sign();
    void Send();
    void BreakResume();
    void CloseButton();
    void CloseQuery(bool& CanClose);
    void FormClose();
    // The viewer of the page shown.
    platform::ui::HtmlView& PageViewer() const;
    void Zoom(int Points);
    void CopyPage();
    void FindInPage();
    void PrintPage();
    void SaveSelected();
    void SaveAll();
    // The page's text of a document: its XML, or its signed data on the signed page.
    std::string SaveText(int Index) const;

public:
    TXMLDataList* FXMLDataList = nullptr;
    bool FIsSend = false;
    std::vector<TSendThread*> FSendThreadList;
    std::vector<TXMLData*> FListOfSentData;
    bool FTest = false;
    std::uint16_t FSWNParam = 0;
    std::vector<IErrorPtr> FLastErrors;
    bool FUserBreak = false;
    bool FSendThreadsTerminate = false;
    TChangeStatusEvent FOnChangeStatusProc = nullptr;
    std::int32_t FSendLoop = 0;
    bool FUseSynapse = false;

private:
    mutable std::mutex FSendThreadListLock;
    std::mutex FRecordLock;
    std::vector<std::unique_ptr<TSendThread>> FThreads;  // owned until their end notice
    bool FStopping = false;
    bool FDestroying = false;
    bool FSignedWithCertificate = false;
    bool FSaveSigned = false;  // the save menu was opened on the signed page
    std::unique_ptr<formmodel::TXMLToHTML> FXMLToHTML;
    std::unique_ptr<platform::ui::FindDialog> FFindDialog;
    std::string FLastHTML;
    std::string FLastXML;

    platform::ui::PageControl* pc_Main = nullptr;
    platform::ui::TabSheet* ts_XML = nullptr;
    platform::ui::TabSheet* ts_SignedData = nullptr;
    platform::ui::TabSheet* ts_Send = nullptr;
    platform::ui::TabControl* tc_XML = nullptr;
    platform::ui::ListBox* lb_XML = nullptr;
    platform::ui::ListBox* lb_SignedData = nullptr;
    platform::ui::HtmlView* hv_XML = nullptr;
    platform::ui::HtmlView* hv_SignedData = nullptr;
    platform::ui::StringGrid* sg_Send = nullptr;
    platform::ui::Button* b_Sign = nullptr;
    platform::ui::Button* b_Send = nullptr;
    platform::ui::Button* b_BreakResume = nullptr;
    platform::ui::Button* bClose = nullptr;
    platform::ui::CheckBox* cb_ResumeContinue = nullptr;
    platform::ui::Timer* tm_Error = nullptr;
    platform::ui::Timer* tm_Close = nullptr;
    platform::ui::Timer* tm_View = nullptr;
};

}  // namespace qo::edeklaracje
