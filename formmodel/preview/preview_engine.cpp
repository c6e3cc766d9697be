/*
 * Holds the state that previews share and fetches the files they need. Join hands out one engine
 * for as long as someone holds it, and previews on several threads may use it, so the error list,
 * folders, settings and cancel flag are guarded by FLock. Download checks the connection and
 * writes to a file through Get, which takes a copy of the settings, switches the address to https
 * and turns exceptions into error lines. TPreviewScope separately marks the current thread as
 * being inside a preview.
 */
#include "formmodel/preview/preview_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "lib/folders.h"
#include "lib/https_client.h"
#include "platform/net_state.h"

namespace qo::formmodel {

namespace {

namespace fs = std::filesystem;

std::mutex& EngineSlotLock() {
    static std::mutex lock;
    return lock;
}
std::weak_ptr<TPreviewEngine>& EngineSlot() {
    // A weak reference, so the slot itself does not keep an engine alive. Read or write it only
    // with EngineSlotLock held.
    static std::weak_ptr<TPreviewEngine> slot;
    return slot;
}

// One flag per thread: a preview running on one thread is not seen from another.
thread_local bool tInPreview = false;

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Ours, no access for group or others.
bool MakePrivateFolder(const std::string& path) {
    std::error_code ec;
    // The error is not looked at, because the stat below decides whether a usable folder is there.
    fs::create_directories(path, ec);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Mode 0755 & 077 leaves 055, so the folder is narrowed to 0700; a folder already at 0700
    // gives 0 and is left alone.
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

bool Within(const fs::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    const fs::path base = fs::path(folder).lexically_normal();
    // Compares whole path components without touching the disk: for "/a/b", the path "/a/b/x"
    // gives "x" and is inside, while "/a/bc" gives "../bc" and is not.
    const fs::path rel = path.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

// Passes bytes on to the target until the transfer is to stop.
class CancellableBuf : public std::streambuf {
public:
    // Keeps references only, so the stream and the function must outlive this buffer.
    CancellableBuf(std::ostream& target, const std::function<bool()>& cancelled)
        : FTarget(target), FCancelled(cancelled) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Taking 0 characters makes the writing ostream set its bad bit, which is how a cancel
        // reaches the sender. An empty function means the transfer cannot be cancelled.
        if (FCancelled && FCancelled()) return 0;
        FTarget.write(s, n);
        return FTarget ? n : 0;
    }
    // No put area is ever set up, so single characters arrive here and go through the same cancel
    // check. An eof argument carries no character and counts as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::ostream& FTarget;
    const std::function<bool()>& FCancelled;
};

}  // namespace

// Tries the user's cache folder, then .cache under the home folder, and falls back to the
// temporary folder when neither is given or the folder cannot be made private. Relative paths in
// the variables are ignored, since they would depend on the working directory.
std::string DefaultPreviewBufferDir() {
    const char* cache = ::secure_getenv("XDG_CACHE_HOME");
    std::string base = cache != nullptr && fs::path(cache).is_absolute() ? cache : "";
    if (base.empty()) {
        const char* home = ::secure_getenv("HOME");
        if (home != nullptr && fs::path(home).is_absolute())
            base = lib::AddPathDelimiter(home) + ".cache";
    }
    if (!base.empty()) {
        const std::string dir = lib::AddPathDelimiter(base) + "OrvikSD/preview/";
        if (MakePrivateFolder(dir)) return dir;
    }
    const std::string dir = lib::GetTempDir() + "preview/";
    return MakePrivateFolder(dir) ? dir : lib::GetTempDir();
}

std::string SecureAddress(std::string_view url) {
    constexpr std::string_view kHttp = "http://";
    if (url.substr(0, kHttp.size()) == kHttp) return "https://" + std::string(url.substr(7));
    return std::string(url);
}

std::shared_ptr<TPreviewEngine> TPreviewEngine::Join() {
    // Held over both the look and the creation, so two threads cannot each make an engine. The
    // constructor therefore runs under this lock and must not call Join or Current.
    std::lock_guard<std::mutex> guard(EngineSlotLock());
    std::shared_ptr<TPreviewEngine> engine = EngineSlot().lock();
    if (!engine) {
        engine = std::make_shared<TPreviewEngine>();
        EngineSlot() = engine;
    }
    return engine;
}

std::shared_ptr<TPreviewEngine> TPreviewEngine::Current() {
    std::lock_guard<std::mutex> guard(EngineSlotLock());
    // Null when no one holds an engine; unlike Join, this never creates one.
    return EngineSlot().lock();
}

TPreviewEngine::TPreviewEngine() : FBufferDir(DefaultPreviewBufferDir()) {
    const std::string stored = lib::ReadStoredInternetSettings();
    if (!stored.empty()) FSettings.SetAsString(stored);
}

void TPreviewEngine::AddError(std::string line) {
    std::lock_guard<std::mutex> guard(FLock);
    FErrors.push_back(std::move(line));
}

void TPreviewEngine::AddErrorOnce(const std::string& line) {
    std::lock_guard<std::mutex> guard(FLock);
    // Compares the whole text, so lines differing in a single character are both kept.
    if (std::find(FErrors.begin(), FErrors.end(), line) == FErrors.end()) FErrors.push_back(line);
}

void TPreviewEngine::InsertError(std::string line) {
    std::lock_guard<std::mutex> guard(FLock);
    FErrors.insert(FErrors.begin(), std::move(line));
}

void TPreviewEngine::ClearErrors() {
    std::lock_guard<std::mutex> guard(FLock);
    FErrors.clear();
}

void TPreviewEngine::WrapErrors() {
    std::lock_guard<std::mutex> guard(FLock);
    // An empty list stays empty, so ErrCount still reads 0 when nothing went wrong. Otherwise the
    // count grows by two.
    if (FErrors.empty()) return;
    FErrors.insert(FErrors.begin(), "<p>");
    FErrors.push_back("</p>");
}

int TPreviewEngine::ErrCount() const {
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FErrors.size());
}

std::string TPreviewEngine::ErrTx() const {
    std::lock_guard<std::mutex> guard(FLock);
    std::string text;
    for (const std::string& line : FErrors) text += line + "\r\n";
    return text;
}

bool TPreviewEngine::Cancelled() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCancelled;
}

void TPreviewEngine::SetCancelled(bool value) {
    std::lock_guard<std::mutex> guard(FLock);
    FCancelled = value;
}

std::string TPreviewEngine::BufferDir() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FBufferDir;
}

void TPreviewEngine::SetBufferDir(const std::string& value) {
    // The delimiter is added before comparing, so the same folder given without its final slash
    // counts as unchanged.
    const std::string dir = lib::AddPathDelimiter(value);
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (dir == FBufferDir) return;
    }
    // The disk work is done with FLock released, so a slow file system does not hold up other
    // threads using the engine.
    std::error_code ec;
    if (!dir.empty() && !fs::exists(dir, ec)) MakePrivateFolder(dir);
    const std::string taken = IsFolder(dir) ? dir : DefaultPreviewBufferDir();
    std::lock_guard<std::mutex> guard(FLock);
    FBufferDir = taken;
}

std::string TPreviewEngine::ReadOnlyDir() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FReadOnlyDir;
}

void TPreviewEngine::SetReadOnlyDir(const std::string& value) {
    // A path that is not a folder clears the setting, and InPreviewFolders then matches nothing
    // against it.
    const std::string dir = IsFolder(value) ? lib::AddPathDelimiter(value) : std::string();
    std::lock_guard<std::mutex> guard(FLock);
    FReadOnlyDir = dir;
}

std::string TPreviewEngine::CacheDir() const {
    const std::string dir = BufferDir();
    // Checked again at each call, because the folder may have been removed since it was set. The
    // fallback is returned but not stored.
    return IsFolder(dir) ? dir : DefaultPreviewBufferDir();
}

bool TPreviewEngine::InPreviewFolders(const std::string& path) const {
    std::error_code ec;
    // Normalizing resolves the ".." parts first, so "/buf/../x" is judged as "/x".
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    if (ec) return false;
    std::lock_guard<std::mutex> guard(FLock);
    // Uses the fields directly: BufferDir and ReadOnlyDir would lock FLock a second time on this
    // thread.
    return Within(full, FBufferDir) || Within(full, FReadOnlyDir);
}

std::string TPreviewEngine::ErrorPosition(const std::string& file, int line, int column) {
    std::lock_guard<std::mutex> guard(FLock);
    // Several messages about one place show its position once. The file name is added only when it
    // differs from the last one, so a new line in the same file gives just line and column.
    if (file == FLastFile && line == FLastLine && column == FLastColumn) return {};
    std::string position = "<font color=\"red\">linia: " + std::to_string(line) +
                           "   kolumna: " + std::to_string(column) + "</font> ";
    if (file != FLastFile) position = "Plik: " + file + "<br>" + position;
    FLastFile = file;
    FLastLine = line;
    FLastColumn = column;
    return position;
}

void TPreviewEngine::ForgetErrorPosition() {
    std::lock_guard<std::mutex> guard(FLock);
    FLastFile.clear();
    // With the name cleared, the next position in a named file is written in full again.
    FLastLine = FLastColumn = -1;
}

lib::TPelmixLIBInternetSettings TPreviewEngine::InternetSettings() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FSettings;
}

void TPreviewEngine::SetInternetSettings(const lib::TPelmixLIBInternetSettings& settings) {
    std::lock_guard<std::mutex> guard(FLock);
    FSettings = settings;
}

bool TPreviewEngine::TestConnection() {
    if (platform::InternetConnected()) return true;
    AddErrorOnce("Brak aktywanego połączenia z internetem.<br>");
    return false;
}

std::int32_t TPreviewEngine::Get(const std::string& url, std::ostream& stream,
                                 const std::function<bool()>& cancelled) {
    // A private copy, so the transfer runs without FLock; the client gets its address, and it is
    // declared outside the try block so that it outlives the client.
    lib::TPelmixLIBInternetSettings settings = InternetSettings();
    try {
        std::unique_ptr<lib::TMainElHTTPSClient> client = lib::CreateHTTPSClient(&settings, true);
        CancellableBuf buf(stream, cancelled);
        std::ostream out(&buf);
        const std::int32_t status = client->Get(SecureAddress(url), out);
        client->Disconnect();
        return status;
    } catch (const lib::EHTTPSClientError& e) {
        // Stopping a transfer can itself surface as an exception, so nothing is reported once the
        // caller has cancelled.
        if (!(cancelled && cancelled()))
            AddError(std::string(lib::EHTTPSClientError::ClassName) + " : " + e.what() + "<br>");
    } catch (const std::exception& e) {
        if (!(cancelled && cancelled())) AddError(std::string("Exception : ") + e.what() + "<br>");
    }
    // Zero means that no status was obtained.
    return 0;
}

bool TPreviewEngine::Download(const std::string& url, const std::string& localPath,
                              const std::function<bool()>& cancelled,
                              const std::string& failedAddress) {
    // Checked before the file is opened, so without a connection an existing local file is left
    // untouched.
    if (!platform::InternetConnected()) {
        AddError("Brak aktywnego połączenia z internetem.<br>Nie można pobrać wymaganego pliku " +
                 url + "!<br>");
        return false;
    }
    std::int32_t status = 0;
    {
        // Opening empties any earlier file of that name. The inner block closes it before the
        // caller reads it or it is removed below.
        std::ofstream file(localPath, std::ios::binary | std::ios::trunc);
        if (file) status = Get(url, file, cancelled);
    }
    // A cancel that comes after a complete transfer still counts as a failure, and the file is
    // removed.
    if (status == 200 && !(cancelled && cancelled())) return true;
    if (cancelled && cancelled()) {
        // a stopped preview reports nothing more
    } else if (status == 202) {
        AddError("Błąd pobierania pliku: " + url + "<br>");
    } else if (status != 0) {
        // Status 0 adds no line here, since an exception caught in Get has already left its own.
        AddError("Błąd połączenia z adresem: " + (failedAddress.empty() ? url : failedAddress) +
                 "<br>");
    }
    std::error_code ec;
    fs::remove(localPath, ec);
    return false;
}

TPreviewScope::TPreviewScope() : FPrevious(tInPreview) { tInPreview = true; }
// Restoring the earlier value rather than false lets scopes nest: leaving an inner one keeps the
// outer one active. A scope must end on the thread that opened it.
TPreviewScope::~TPreviewScope() { tInPreview = FPrevious; }
bool TPreviewScope::Active() { return tInPreview; }

}  // namespace qo::formmodel
