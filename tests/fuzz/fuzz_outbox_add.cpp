// Any document text through the outbox's add, tag search and authorization split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EDeklaracje/engine_exports.h"
#include "EDeklaracje/xml_data.h"

using namespace qo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    edeklaracje::TXMLDataList& list = edeklaracje::GlobalXMLDataList();
    const std::string* ref = nullptr;
    if (!edeklaracje::AddXMLData(xml, "", "", ref, "", 0) || !ref || (*ref)[0] != '?') std::abort();
    const edeklaracje::TXMLData* added = list.Items(list.Count() - 1);
    if (added->FXML.size() > xml.size()) std::abort();
    if (edeklaracje::RemoveXMLTag("podp:DaneAutoryzujace", xml).size() > xml.size()) std::abort();
    edeklaracje::IsBulkDocument(xml);

    const std::string text(xml.c_str());  // the C interface stops at the first NUL
    const char* rest = nullptr;
    const char* auth = nullptr;
    edeklaracje::qo_ExtractDaneAutoryzujace(text.c_str(), &rest, &auth);
    if (list.Count() > 64) list.Clear();
    return 0;
}
