/*
 * Sets up libxml2, libxslt and EXSLT for the whole process and hooks into their error reporting,
 * entity loading and file access. The hooks first ask whether the calling thread is doing preview
 * work; for other threads they fall back to the ordinary behaviour. For preview work, documents
 * named by http addresses are served from the cache, the read-only folder or a download, local
 * files are opened only inside the preview folders, and messages end up in the engine's error
 * list. Since the hooks are called from C code, exceptions are caught inside them.
 */
#include "formmodel/preview/xml_library.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include "formmodel/preview/form_identity.h"
#include "formmodel/preview/preview_engine.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

namespace {

namespace fs = std::filesystem;

// The loader that was active before ours: it does the real opening of local files and is put back
// when the library unloads.
xmlExternalEntityLoader gPreviousLoader = nullptr;

// Preview work reports into the engine's error list; anyone else's messages go where
// libxml2 would have put them.
void GenericCollector(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The argument list may be walked only once, so a message goes either to stderr or to the
    // formatter, and each way out ends the list.
    if (!TPreviewScope::Active()) {
        std::vfprintf(stderr, format, args);
        va_end(args);
        return;
    }
    try {
        std::string line = FormatGenericMessage(format, args);
        // Current() is used rather than Join(), so a message never brings an engine into being;
        // without one the line is dropped.
        if (auto engine = TPreviewEngine::Current()) engine->AddError(std::move(line));
    } catch (...) {
        // nothing may leave into libxml2
    }
    va_end(args);
}

// A local path named by an address: a plain path or a file: URI; empty for other schemes.
std::string LocalPath(const char* url) {
    std::unique_ptr<xmlURI, decltype(&xmlFreeURI)> uri(xmlParseURI(url), &xmlFreeURI);
    // Text that does not parse as a URI, such as a path with a space in it, is taken as a plain
    // path.
    if (!uri) return url;
    if (uri->scheme != nullptr && std::string_view(uri->scheme) != "file") return {};
    return uri->path ? uri->path : "";
}

// Serves a cached or shipped copy of a publication-site document, downloading it when missing.
std::string PublishedCopy(TPreviewEngine& engine, const std::string& url) {
    std::error_code ec;
    // Looks first in the cache, then in the read-only folder under the address's last segment, and
    // downloads last. The download goes to the cache name, so the next request for the same
    // address is answered by the first check.
    const std::string cached = engine.CacheDir() + CacheFileName(url);
    if (fs::is_regular_file(cached, ec)) return cached;
    const std::string shipped = engine.ReadOnlyDir();
    const std::string segment = LastSegment(url);
    if (!shipped.empty() && !segment.empty() && fs::is_regular_file(shipped + segment, ec))
        return shipped + segment;
    // A failed download leaves no file behind, so a broken copy is not served from the cache
    // later.
    if (engine.TestConnection() && engine.Download(url, cached)) return cached;
    return {};
}

xmlParserInput* OpenAs(const std::string& path, const char* url, xmlParserCtxt* ctxt) {
    xmlParserInput* input = xmlNewInputFromFile(ctxt, path.c_str());
    if (input != nullptr) {
        // Relative references inside go on resolving against the document's own address.
        xmlFree(const_cast<char*>(input->filename));
        // libxml2 frees the file name together with the input, so the replacement has to come from
        // its own allocator.
        input->filename = reinterpret_cast<char*>(xmlCharStrdup(url));
    }
    return input;
}

xmlParserInput* PreviewEntityLoader(const char* url, const char* id, xmlParserCtxt* ctxt) {
    if (url == nullptr) return nullptr;
    if (!TPreviewScope::Active()) return gPreviousLoader(url, id, ctxt);
    try {
        std::shared_ptr<TPreviewEngine> engine = TPreviewEngine::Current();
        if (!engine) return nullptr;
        // The text is looked for anywhere in the address, not just at its start. An https address
        // does not match; LocalPath then returns an empty path for its scheme and the request is
        // refused.
        if (std::string_view(url).find("http://") != std::string_view::npos) {
            // Never libxml2's own plain-HTTP fetch: only the HTTPS download above.
            const std::string path = PublishedCopy(*engine, url);
            return path.empty() ? nullptr : OpenAs(path, url, ctxt);
        }
        const std::string path = LocalPath(url);
        // The folder check comes before the previous loader is called, so for preview work that
        // loader sees only paths inside the preview folders.
        if (path.empty() || !engine->InPreviewFolders(path)) return nullptr;
    } catch (...) {
        return nullptr;
    }
    return gPreviousLoader(url, id, ctxt);
}

// The limits hold for preview work; other users of libxslt in the process keep its defaults.
int ForbidInPreview(xsltSecurityPrefs*, xsltTransformContext*, const char*) {
    // libxslt reads 0 as forbidden and 1 as allowed.
    return TPreviewScope::Active() ? 0 : 1;
}

int ReadFileCheck(xsltSecurityPrefs*, xsltTransformContext*, const char* value) {
    if (!TPreviewScope::Active()) return 1;
    try {
        std::shared_ptr<TPreviewEngine> engine = TPreviewEngine::Current();
        // Without an engine there are no folders to compare with, so the read is refused.
        return engine && value != nullptr && engine->InPreviewFolders(value) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

class XmlLibrary {
public:
    XmlLibrary() {
        xmlInitParser();
        xsltInit();
        exsltRegisterAll();
        // libxml2 keeps this handler per thread: the first call sets the default for threads
        // started later, the second sets it for the current thread.
        xmlThrDefSetGenericErrorFunc(nullptr, &GenericCollector);
        xmlSetGenericErrorFunc(nullptr, &GenericCollector);
        xsltSetGenericErrorFunc(nullptr, &GenericCollector);
        // The old loader must be saved before ours is installed; otherwise the delegating calls
        // would lead back into PreviewEntityLoader without end.
        gPreviousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(&PreviewEntityLoader);
        FPrefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(FPrefs, XSLT_SECPREF_WRITE_FILE, &ForbidInPreview);
        xsltSetSecurityPrefs(FPrefs, XSLT_SECPREF_CREATE_DIRECTORY, &ForbidInPreview);
        xsltSetSecurityPrefs(FPrefs, XSLT_SECPREF_WRITE_NETWORK, &ForbidInPreview);
        xsltSetSecurityPrefs(FPrefs, XSLT_SECPREF_READ_FILE, &ReadFileCheck);
        xsltSetDefaultSecurityPrefs(FPrefs);
        xsltMaxDepth = kMaxTemplateDepth;
    }
    ~XmlLibrary() {
        // The default is cleared before the preferences are freed, so libxslt is not left holding
        // a pointer to freed memory.
        xsltSetDefaultSecurityPrefs(nullptr);
        xsltFreeSecurityPrefs(FPrefs);
        xmlSetExternalEntityLoader(gPreviousLoader);
        xsltSetGenericErrorFunc(nullptr, nullptr);
        xmlThrDefSetGenericErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        // libxslt is built on libxml2 and therefore has to be cleaned up first.
        xsltCleanupGlobals();
        xmlCleanupParser();
    }
    XmlLibrary(const XmlLibrary&) = delete;
    XmlLibrary& operator=(const XmlLibrary&) = delete;

    xsltSecurityPrefs* Prefs() const { return FPrefs; }

private:
    xsltSecurityPrefs* FPrefs = nullptr;
};

// Made while the library loads, before any thread of the host can reach the preview.
XmlLibrary gXmlLibrary;

void AppendUnsigned(std::string& out, unsigned long long value, bool hex) {
    char buf[32];
    // In hex 255 becomes "000000FF", in decimal "255".
    std::snprintf(buf, sizeof buf, hex ? "%08llX" : "%llu", value);
    out += buf;
}

}  // namespace

void EnsureXmlLibrary() { (void)gXmlLibrary.Prefs(); }

xsltSecurityPrefs* PreviewSecurityPrefs() { return gXmlLibrary.Prefs(); }

std::string FormatGenericMessage(const char* format, va_list args) {
    std::string out;
    bool supported = true;
    for (const char* p = format ? format : ""; *p != '\0' && supported; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // The character right after the percent sign must be the specifier. Flags, widths and
        // length modifiers are not understood, so "%5d" stops at the "5" as unsupported.
        switch (*++p) {
            case 's': {
                const char* s = va_arg(args, const char*);
                out += s ? s : "";
                break;
            }
            case 'd':
            case 'i':
                out += std::to_string(va_arg(args, int));
                break;
            case 'u':
                AppendUnsigned(out, va_arg(args, unsigned), false);
                break;
            case 'x':
                AppendUnsigned(out, va_arg(args, unsigned), true);
                break;
            case 'g': {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%g", va_arg(args, double));
                out += buf;
                break;
            }
            case '%':
                out += '%';
                break;
            default:
                out += "Unsupported Format Specifier";
                // The type of the argument is unknown here, so the list cannot be advanced
                // correctly and formatting has to end.
                supported = false;
                // If the format ends in a lone "%", p already stands on the terminator. Stepping
                // back lets the loop's own increment land on it again instead of reading beyond
                // the string.
                --p;
        }
    }
    std::string line;
    for (char c : out) {
        // A CR is put in only where none precedes the LF, so an existing CR LF is not doubled. For
        // example, "a", LF, LF becomes "a", CR LF, CR LF, and the trimming that follows leaves
        // just "a".
        if (c == '\n' && (line.empty() || line.back() != '\r')) line += '\r';
        line += c;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line + "<br>";
}

void SchemaErrorCollector(void* ctx, xmlError* error) {
    if (ctx == nullptr || error == nullptr) return;
    try {
        auto& engine = *static_cast<TPreviewEngine*>(ctx);
        // libxml2 passes the column in int2. The position comes back empty when it repeats the
        // previous one, so several errors at one place show it once.
        std::string line =
            engine.ErrorPosition(error->file ? error->file : "", error->line, error->int2);
        if (error->str1 != nullptr) {
            line +=
                line.empty() ? "Wartość: <font color=\"red\">" : "  Wartość: <font color=\"red\">";
            // An empty value is shown as a pair of quotes, so that it remains visible in the list.
            line += *error->str1 ? error->str1 : "\"\"";
            line += "</font>";
        }
        if (error->str2 != nullptr) line += std::string("   Powód błędu: ") + error->str2;
        if (error->str3 != nullptr) line += std::string("<br>  ") + error->str3;
        std::string message = error->message ? error->message : "";
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        // The message gets a line of its own only when a position, value or reason stands before
        // it.
        line = line.empty() ? message : line + "<br>" + message;
        if (!line.empty()) engine.AddError(line + "<br>");
    } catch (...) {
        // nothing may leave into libxml2
    }
}

}  // namespace qo::formmodel
