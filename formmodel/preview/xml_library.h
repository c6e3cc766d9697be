#pragma once

#include <cstdarg>
#include <string>

#include <libxml/xmlerror.h>
#include <libxslt/security.h>

namespace qo::formmodel {

// libxml2, libxslt and EXSLT are set up once when the library loads (every EXSLT module
// registered, generic errors routed to the preview's collector, the preview's entity loader and
// the XSLT security preferences installed) and cleaned up only when it unloads. The collector,
// the loader and the preferences act on preview work (TPreviewScope) only. Calling this
// makes sure the set-up is linked in; it does nothing else.
void EnsureXmlLibrary();

// Security preferences of every transformation: no file or folder written, nothing written to
// the network, local files read only inside the preview's folders.
xsltSecurityPrefs* PreviewSecurityPrefs();

// Deepest template nesting a transformation may reach.
inline constexpr int kMaxTemplateDepth = 3000;

// A printf-style message formatted the collector's way: %s, %d, %i, %u, %x (upper case, eight
// digits at least), %g and %%; line feeds as CR LF, trailing line breaks cut, "<br>" appended.
// Any other specifier ends the text with "Unsupported Format Specifier".
std::string FormatGenericMessage(const char* format, va_list args);

// libxml2's structured error as one line of the preview's error list (schema validation);
// empty when it adds nothing. `ctx` is the TPreviewEngine.
void SchemaErrorCollector(void* ctx, xmlError* error);

}  // namespace qo::formmodel
