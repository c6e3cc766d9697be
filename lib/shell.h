#pragma once

#include <string>
#include <string_view>

namespace qo::lib {

// Opening documents and links with the desktop's handlers (xdg-open, xdg-email through the
// spawner of platform/process_spawn.h, never a shell). Only http and https URLs, mailto links and
// existing files that are not executable (nor desktop launchers) and folders are opened; anything
// else is refused with false. A UI backend that takes shell calls over (a test's) gets the call
// instead of the desktop. The desktop handlers take no parameters, so `parameters` reach only such
// a backend.
bool ShellOpen(std::string_view fileOrUrl, std::string_view parameters = {});
bool ShellExecuteOpen(std::string_view fileOrUrl, std::string_view parameters = {});

// Percent-encodes one field of a mailto link (RFC 6068): line feeds become "%0A", carriage returns
// are dropped, blanks become "%20", and every byte outside the unreserved characters is encoded,
// so no field can add header fields or attachments of its own.
std::string EscapeMailText(std::string_view text);

// "mailto:" + recipient, then "subject=", "body=" and "Attach=" for the fields that are not empty,
// the first after "?", the others after "&".
std::string MakeMailToLink(std::string_view recipient, std::string_view subject,
                           std::string_view body, std::string_view attachment);
bool OpenMailTo(std::string_view recipient, std::string_view subject, std::string_view body,
                std::string_view attachment);

// Opens the folder holding the file (the file itself cannot be selected here).
bool ShowFileInExplorer(std::string_view fileName);

}  // namespace qo::lib
