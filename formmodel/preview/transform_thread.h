#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qo::formmodel {

class TPreviewEngine;
class TTransformThread;

// The end of a preview: the HTML (or the error text in its place), the error text and count.
using TEndTransformEvent = std::function<void(void* Sender, const std::string& _OutHtml,
                                              const std::string& ErrMsg, int ErrCount)>;

// Workers that have not ended yet, under one re-entrant lock.
class TOrvikThreadList {
public:
    TOrvikThreadList() = default;
    ~TOrvikThreadList();
    TOrvikThreadList(const TOrvikThreadList&) = delete;
    TOrvikThreadList& operator=(const TOrvikThreadList&) = delete;

    enum class TDirection { FromBeginning, FromEnd };

    void Add(TTransformThread* Item);  // an item already listed is not added again
    void Remove(TTransformThread* Item);
    void RemoveItem(TTransformThread* Item, TDirection Direction);
    void Clear();
    std::vector<TTransformThread*>& LockList();
    void UnlockList();
    TTransformThread* GetItem(int index) const;  // nullptr outside the list
    int Count() const;

private:
    std::vector<TTransformThread*> FList;
    mutable std::recursive_mutex FLock;
};

// The workers of one preview component. Window thread only.
class TThreadManager {
public:
    TThreadManager();
    // Stops the workers, then waits, serving the window thread's queue, until all have ended.
    ~TThreadManager();
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;

    void Add(TTransformThread* Thread);
    void Remove(TTransformThread* Thread);
    // Tells every listed worker to stop; returns at once.
    void TerminateThreads();
    int Count() const { return FList->Count(); }

private:
    friend class TTransformThread;
    // Shared with the workers, which leave it as they end.
    std::shared_ptr<TOrvikThreadList> FList;
};

// What a worker copies from its component when it starts.
struct TTransformThreadParams {
    TEndTransformEvent EndTransformEvent;
    std::string XML;
    std::string xsl_FileName;
    std::string xsl_URL;
    std::string Href;
    std::string UserxslFilePathOrURL;
    bool SaveResToFile = false;
    bool MakeJpkUpo = false;
};

// One transformation run on a thread of its own, which frees the worker when it ends.
class TTransformThread {
public:
    // Starts the run at once; the worker lists itself with `owner` while it lives.
    static void Start(TThreadManager* owner, std::shared_ptr<TPreviewEngine> engine,
                      TTransformThreadParams params);
    ~TTransformThread();

    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    void Terminate() { FTerminated = true; }
    void Shutdown() { fIsShutdown = true; }

private:
    TTransformThread(TThreadManager* owner, std::shared_ptr<TPreviewEngine> engine,
                     TTransformThreadParams params);
    void Execute();
    bool IsCancelled() const;
    bool PrepareStylesheet();
    bool DownloadStylesheet(const std::string& path);
    bool Transform(const std::string& xslPath);
    void DeliverEnd();
    void LeaveManager();

    std::shared_ptr<TOrvikThreadList> FOwner;
    std::shared_ptr<TPreviewEngine> FEngine;
    std::atomic<bool> fIsShutdown{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    TTransformThreadParams FParams;
    std::string sXsl8;
    std::string sHtml8;
    bool isTransforming = false;
    bool xslFromRes = false;
};

}  // namespace qo::formmodel
