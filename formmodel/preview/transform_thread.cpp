/*
 * Runs each stylesheet transformation on a detached thread of its own and keeps a list of the
 * workers that have not ended. A worker lists itself when it is built, finds its stylesheet,
 * transforms the XML, hands the result over through the dispatcher and then leaves the list.
 * Stopping is cooperative: flags are set and the worker looks at them between steps. The list is
 * shared between the manager and its workers, so a worker can still leave it safely while the
 * manager is being destroyed.
 */
#include "formmodel/preview/transform_thread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "formmodel/preview/preview_engine.h"
#include "formmodel/preview/preview_files.h"
#include "formmodel/preview/xslt_transform.h"
#include "platform/ui/app.h"

namespace qo::formmodel {

TOrvikThreadList::~TOrvikThreadList() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.clear();
}

void TOrvikThreadList::Add(TTransformThread* Item) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (std::find(FList.begin(), FList.end(), Item) == FList.end()) FList.push_back(Item);
}

void TOrvikThreadList::Remove(TTransformThread* Item) {
    RemoveItem(Item, TDirection::FromBeginning);
}

void TOrvikThreadList::RemoveItem(TTransformThread* Item, TDirection Direction) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (Direction == TDirection::FromBeginning) {
        auto it = std::find(FList.begin(), FList.end(), Item);
        if (it != FList.end()) FList.erase(it);
    } else {
        auto it = std::find(FList.rbegin(), FList.rend(), Item);
        // A reverse iterator's base() lies one past its element, hence the std::next: with A, B, C
        // listed and C sought, it.base() is the end, while std::next(it).base() is C itself.
        if (it != FList.rend()) FList.erase(std::next(it).base());
    }
}

void TOrvikThreadList::Clear() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.clear();
}

// Returns with the lock held; the same thread must call UnlockList once it is done with the
// reference. The lock is re-entrant, so other list methods may be called in between.
std::vector<TTransformThread*>& TOrvikThreadList::LockList() {
    FLock.lock();
    return FList;
}

void TOrvikThreadList::UnlockList() { FLock.unlock(); }

TTransformThread* TOrvikThreadList::GetItem(int index) const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return index < 0 || index >= static_cast<int>(FList.size()) ? nullptr : FList[index];
}

int TOrvikThreadList::Count() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return static_cast<int>(FList.size());
}

TThreadManager::TThreadManager() : FList(std::make_shared<TOrvikThreadList>()) {}

TThreadManager::~TThreadManager() {
    // The flags go up before the wait, so a result already queued for the component is dropped in
    // DeliverEnd instead of being passed on.
    TerminateThreads();
    auto& dispatcher = platform::ui::App().Dispatch();
    const auto ended = [this] { return FList->Count() == 0; };
    // The window thread must wait through the dispatcher, because workers hand their results to
    // that same dispatcher; a plain sleep here would leave those calls unserved. Another thread
    // can simply poll.
    if (dispatcher.OnWindowThread()) {
        dispatcher.WaitUntil(ended);
    } else {
        while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FList->Clear();
}

void TThreadManager::Add(TTransformThread* Thread) { FList->Add(Thread); }

void TThreadManager::Remove(TTransformThread* Thread) {
    FList->RemoveItem(Thread, TOrvikThreadList::TDirection::FromEnd);
}

void TThreadManager::TerminateThreads() {
    if (FList->Count() == 0) return;
    // Holding the lock keeps the listed workers alive: each has to take it to leave the list,
    // which happens before its memory is freed.
    std::vector<TTransformThread*>& list = FList->LockList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->Terminated() || (*it)->Finished()) continue;
        (*it)->Shutdown();
        (*it)->Terminate();
    }
    FList->UnlockList();
}

void TTransformThread::Start(TThreadManager* owner, std::shared_ptr<TPreviewEngine> engine,
                             TTransformThreadParams params) {
    // The worker is built on the caller's thread, so it is already listed when Start returns and a
    // TerminateThreads that follows at once will reach it. From here on the thread's closure owns
    // it.
    std::unique_ptr<TTransformThread> worker(
        new TTransformThread(owner, std::move(engine), std::move(params)));
    std::thread([w = std::move(worker)]() mutable {
        w->Execute();
        w.reset();
    }).detach();
}

TTransformThread::TTransformThread(TThreadManager* owner, std::shared_ptr<TPreviewEngine> engine,
                                   TTransformThreadParams params)
    : FOwner(owner ? owner->FList : nullptr),
      FEngine(std::move(engine)),
      FParams(std::move(params)) {
    // Without a stylesheet address, the folder address and the file name are joined as they stand,
    // with no separator added.
    if (FParams.xsl_URL.empty()) FParams.xsl_URL = FParams.Href + FParams.xsl_FileName;
    if (FOwner) FOwner->Add(this);
}

// After a normal run the worker has already left and this removal finds nothing. It matters when
// the thread could not be started and the worker is destroyed without having run.
TTransformThread::~TTransformThread() { LeaveManager(); }

void TTransformThread::LeaveManager() {
    if (FOwner) FOwner->RemoveItem(this, TOrvikThreadList::TDirection::FromEnd);
}

// Two sources stop a run: the worker's own flag, set by its manager, and the engine's flag, which
// all components share. FTerminated plays no part here.
bool TTransformThread::IsCancelled() const { return fIsShutdown || FEngine->Cancelled(); }

void TTransformThread::Execute() {
    try {
        TPreviewScope scope;
        const bool prepared = PrepareStylesheet();
        if (!IsCancelled()) {
            const std::string folder =
                FParams.MakeJpkUpo ? FEngine->ReadOnlyDir() : FEngine->BufferDir();
            // For a built-in stylesheet this path need not exist; the text in sXsl8 is used and
            // the file check is skipped.
            const std::string xslPath = folder + FParams.xsl_FileName;
            // A host's read-only folder is never changed.
            const bool checked =
                prepared &&
                (xslFromRes || CheckStylesheetFile(*FEngine, xslPath, !FParams.MakeJpkUpo));
            // The general message is added only when no earlier step has left a more precise one,
            // such as a failed download.
            if (!prepared && FEngine->ErrCount() == 0)
                FEngine->AddError("<strong>Brak wymaganego schematu xsl: " + FParams.xsl_FileName +
                                  ".<br></strong>");
            if (!checked || !Transform(xslPath)) {
                // On failure the error text takes the place of the HTML, so the receiver has
                // something to show.
                if (!IsCancelled()) sHtml8 = FEngine->ErrTx();
            }
            // Every run that was not stopped ends with its event, so no caller waits for ever.
            if (!IsCancelled()) DeliverEnd();
        }
    } catch (...) {
        // nothing leaves the thread
    }
    // Leaving the list is the last step, since the manager's destructor may return as soon as the
    // list is empty. What is used after that, the engine and the list, is held by shared pointers.
    FFinished = true;
    LeaveManager();
}

bool TTransformThread::PrepareStylesheet() {
    const std::string& name = FParams.xsl_FileName;
    // In this mode the stylesheet comes from the read-only folder or, failing that, from the
    // resources; nothing is downloaded or copied into the buffer.
    if (FParams.MakeJpkUpo) {
        const std::string readOnly = FEngine->ReadOnlyDir();
        if (!readOnly.empty() && FileExists(readOnly + name)) return true;
        if (StylesheetResourceExists(name)) {
            xslFromRes = true;
            sXsl8 = StylesheetResource(name);
        }
        return !sXsl8.empty();
    }
    const std::string buffered = FEngine->BufferDir() + name;
    const std::string& user = FParams.UserxslFilePathOrURL;
    // Text holding both "http" and ".xsl" anywhere is taken as an address and replaces xsl_URL;
    // other text is treated as a file path.
    if (user.find("http") != std::string::npos && user.find(".xsl") != std::string::npos)
        FParams.xsl_URL = user;
    else
        TakeGivenFile(user, buffered);
    // TestConnection stands last because it adds an error line when offline, which must not happen
    // if the file is already buffered.
    if (!FileExists(buffered) && !FParams.xsl_URL.empty() && FEngine->TestConnection())
        DownloadStylesheet(buffered);
    // Success is judged by the file being there, whichever step put it there.
    return FileExists(buffered);
}

bool TTransformThread::DownloadStylesheet(const std::string& path) {
    return FEngine->Download(
        FParams.xsl_URL, path, [this] { return IsCancelled(); }, FParams.Href);
}

bool TTransformThread::Transform(const std::string& xslPath) {
    if (isTransforming) return false;
    isTransforming = true;
    sHtml8.clear();
    TTransformRequest request;
    request.XML = FParams.XML;
    request.XslText = xslFromRes ? sXsl8 : std::string();
    request.XslPath = xslPath;
    request.SaveResToFile = FParams.SaveResToFile;
    const bool ok = TransformXml(*FEngine, request, sHtml8, [this] { return IsCancelled(); });
    isTransforming = false;
    return ok;
}

void TTransformThread::DeliverEnd() {
    if (!FParams.EndTransformEvent) return;
    platform::ui::App().Dispatch().Invoke([this] {
        // Checked again because the worker may have been told to stop between queuing this call
        // and its running.
        if (fIsShutdown) return;
        const std::string errors = FEngine->ErrTx();
        const int count = FEngine->ErrCount();
        // The error list is shared, so text and count are read before the event and the list is
        // emptied only after it. Without an event the lines stay in the list.
        FParams.EndTransformEvent(this, sHtml8, errors, count);
        FEngine->ClearErrors();
    });
}

}  // namespace qo::formmodel
