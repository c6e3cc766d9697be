/*
 * Goes through the names in order and stops at the first bad one, so later names stay unreported;
 * an empty list passes.
 */
#include "EDeklaracje/attachment_files.h"

#include <filesystem>

#include "formmodel/xml_text_helpers.h"
#include "lib/report.h"
#include "platform/string_list.h"

namespace qo::edeklaracje {

bool CheckAttachmentFiles(std::string_view FileNames) {
    platform::StringList names;
    names.SetText(FileNames);
    for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        std::error_code ec;
        // With the error code given, a failed lookup returns false instead of throwing, and is
        // reported like a missing file.
        const bool regular = std::filesystem::is_regular_file(name, ec);
        const std::string shown = formmodel::EscapeXMLText(name);
        if (!regular) {
            lib::AddRaport("<font color=\"Red\">Nie znaleziono pliku załącznika: " + shown +
                           "</font>");
            return false;
        }
        lib::AddRaport("Załącznik: " + shown);
    }
    return true;
}

}  // namespace qo::edeklaracje
