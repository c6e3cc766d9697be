#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/internet_settings.h"

namespace qo::formmodel {

// The state every preview component and preview worker shares: one per library while at least
// one component exists. Every member is used under the engine's one lock.
class TPreviewEngine {
public:
    // Joins the engine, making it when none exists; the last holder to go releases it.
    static std::shared_ptr<TPreviewEngine> Join();
    // The engine when one exists.
    static std::shared_ptr<TPreviewEngine> Current();

    TPreviewEngine();
    TPreviewEngine(const TPreviewEngine&) = delete;
    TPreviewEngine& operator=(const TPreviewEngine&) = delete;

    // The error list: HTML lines of every component and worker.
    void AddError(std::string line);
    void AddErrorOnce(const std::string& line);
    void InsertError(std::string line);  // at the top
    void ClearErrors();
    // "<p>" at the top and "</p>" at the end, unless empty.
    void WrapErrors();
    int ErrCount() const;
    // The lines, each followed by CR LF.
    std::string ErrTx() const;

    bool Cancelled() const;
    void SetCancelled(bool value);

    // Folders with a trailing "/" ("" for no read-only folder).
    std::string BufferDir() const;
    // The same value changes nothing; a missing folder is created (0700); a folder that cannot
    // be had leaves the default private cache folder.
    void SetBufferDir(const std::string& value);
    std::string ReadOnlyDir() const;
    // An existing folder is taken, anything else empties it.
    void SetReadOnlyDir(const std::string& value);
    // BufferDir when it exists, else the default folder.
    std::string CacheDir() const;
    // Whether a local path lies in the buffer or the read-only folder.
    bool InPreviewFolders(const std::string& path) const;

    // The position part of a schema error line; empty when it repeats the previous one.
    std::string ErrorPosition(const std::string& file, int line, int column);
    void ForgetErrorPosition();

    lib::TPelmixLIBInternetSettings InternetSettings() const;
    void SetInternetSettings(const lib::TPelmixLIBInternetSettings& settings);

    // Connectivity test: false, with its line added once, when no connection is active.
    bool TestConnection();
    // GETs `url` (http:// fetched as https:// on the same host) into `stream`, through a client
    // of its own; the status code, or 0 with the error line added on a transport error. The
    // transfer stops when `cancelled` turns true.
    std::int32_t Get(const std::string& url, std::ostream& stream,
                     const std::function<bool()>& cancelled = {});
    // The download pattern: a new file at `localPath`, deleted when the download fails. A status
    // other than 200 and 202 names `failedAddress` (the address itself when empty). Nothing is
    // reported once `cancelled` holds.
    bool Download(const std::string& url, const std::string& localPath,
                  const std::function<bool()>& cancelled = {},
                  const std::string& failedAddress = {});

private:
    mutable std::mutex FLock;
    std::vector<std::string> FErrors;
    bool FCancelled = false;
    std::string FBufferDir;
    std::string FReadOnlyDir;
    std::string FLastFile;
    int FLastLine = -1;
    int FLastColumn = -1;
    lib::TPelmixLIBInternetSettings FSettings;
};

// The default buffer folder: a private per-user cache folder (0700), with a trailing "/".
std::string DefaultPreviewBufferDir();

// The address fetched for a publication-site address: "http://" becomes "https://".
std::string SecureAddress(std::string_view url);

// Marks the calling thread as doing preview work while it lives: the preview's entity loader
// then serves its documents from the preview folders and downloads.
class TPreviewScope {
public:
    TPreviewScope();
    ~TPreviewScope();
    TPreviewScope(const TPreviewScope&) = delete;
    TPreviewScope& operator=(const TPreviewScope&) = delete;
    static bool Active();

private:
    bool FPrevious;
};

}  // namespace qo::formmodel
